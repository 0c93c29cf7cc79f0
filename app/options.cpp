/*
 * Keeps the options dialog's rules as tables of byte offsets into Settings, and works out after
 * Save what has to be drawn or read again. optionsCommand copies the live options, runs the
 * installed view, then either writes the copy back or compares it with what the settings have
 * become. Ticks and enabled states are computed from the settings on each call, so a click only
 * has to change a field. The copy must be taken before the view runs, because both the restore and
 * the comparison rest on it.
 */
#include "app/options.h"

#include <cstdint>
#include <cstring>

#include "app/main_window.h"
#include "base/messages.h"
#include "catalogue/directory_scan.h"
#include "catalogue/recording_db.h"
#include "disk/disk_reopen.h"
#include "settings/config_file.h"
#include "settings/languages.h"

namespace {

// Offsets instead of pointers let one table serve whichever Settings object is passed in. The
// fields named here must be one byte wide, since byteAt and optionsItemClicked access a single
// byte.
#define AT(field) offsetof(Settings, field)

// What a check box or radio button of the dialog stands for.
struct ItemField {
  int item;
  size_t offset;
  bool checkBox;  // ticked when the field is 0; a click inverts it
  uint8_t value;  // a radio button's value
  // Set for the items whose field optionsItemEnabled reads: nameVariant and keepPartNumberInFront.
  bool rerunsRule;
};

// Radio buttons with the same offset form a group: writing one button's value unticks the others,
// as theirs no longer match. With sizeUnit at 2, only OptionMbytes is ticked.
const ItemField gItems[] = {
    {OptionIdxFiles, AT(showIdxFiles), true, 0, false},
    {OptionStrAsVro, AT(keepStrExtension), true, 0, false},
    {OptionPartNumberToEnd, AT(keepPartNumberInFront), true, 0, true},
    {OptionZerosAsUnderscore, AT(keepPartNumberZeros), true, 0, false},
    {OptionNoSinglePartNumber, AT(showSinglePartNumber), true, 0, false},
    {OptionVroExtension, AT(hideVroExtension), true, 0, false},
    {OptionTitleFolders, AT(hideTitleFolders), true, 0, false},
    {OptionSortByName, AT(sortOrder), false, 0, false},
    {OptionUnsorted, AT(sortOrder), false, 1, false},
    {OptionInformativeNames, AT(nameVariant), false, 0, true},
    {OptionTrueNames, AT(nameVariant), false, 1, true},
    {OptionOtherSeries, AT(recorderType), false, 0, false},
    {OptionSeriesRH200, AT(recorderType), false, 1, false},
    {OptionBytes, AT(sizeUnit), false, 0, false},
    {OptionKbytes, AT(sizeUnit), false, 1, false},
    {OptionMbytes, AT(sizeUnit), false, 2, false},
    {OptionGbytes, AT(sizeUnit), false, 3, false},
    {OptionRecordingStart, AT(dateSource), false, 0, false},
    {OptionFileCreation, AT(dateSource), false, 1, false},
    {OptionQualityInColumn, AT(qualityPlacement), false, 0, false},
    {OptionQualityInName, AT(qualityPlacement), false, 1, false},
    {OptionQualityHidden, AT(qualityPlacement), false, 2, false},
    {OptionSourceInColumn, AT(sourcePlacement), false, 0, false},
    {OptionSourceInName, AT(sourcePlacement), false, 1, false},
    {OptionSourceHidden, AT(sourcePlacement), false, 2, false},
};

// The options that decide the tree's names, texts and order.
const size_t gTreeFields[] = {
    AT(sortOrder),
    AT(showIdxFiles),
    AT(keepStrExtension),
    AT(keepPartNumberInFront),
    AT(keepPartNumberZeros),
    AT(showSinglePartNumber),
    AT(nameVariant),
    AT(recorderType),
    AT(sizeUnit),
    AT(hideVroExtension),
    AT(hideTitleFolders),
    AT(dateSource),
    AT(qualityPlacement),
    AT(sourcePlacement),
};

#undef AT

// Buttons, group boxes and the language list have no row and give nullptr, which the callers turn
// into "not ticked" and "nothing changed".
const ItemField* findItem(int item) {
  for (const ItemField& field : gItems) {
    if (field.item == item) return &field;
  }
  return nullptr;
}

uint8_t byteAt(const Settings& options, size_t offset) {
  return reinterpret_cast<const uint8_t*>(&options)[offset];
}

// Only the pointer is kept, so the view must live as long as it is installed.
const OptionsDialogView* gView = nullptr;

}  // namespace

// Must list the same items that optionsItemEnabled can disable. A missing entry would be filled
// with 0, which is OptionsSaveButton.
const int optionsRuledItems[OptionsRuledItemCount] = {
    OptionIdxFiles,           OptionStrAsVro,      OptionPartNumberToEnd, OptionZerosAsUnderscore,
    OptionNoSinglePartNumber, OptionVroExtension,  OptionTitleFolders,    OptionsDateGroup,
    OptionsQualityGroup,      OptionsSourceGroup,  OptionRecordingStart,  OptionFileCreation,
    OptionQualityInColumn,    OptionQualityInName, OptionQualityHidden,   OptionSourceInColumn,
    OptionSourceInName,       OptionSourceHidden,
};

bool optionsItemEnabled(const Settings& options, int item) {
  bool trueNames = options.nameVariant != 0;
  switch (item) {
    case OptionIdxFiles:
    case OptionStrAsVro:
    case OptionPartNumberToEnd:
      return trueNames;
    case OptionZerosAsUnderscore:
    case OptionNoSinglePartNumber:
      // Only a number that is moved to the end has zeros to replace or can be left out.
      return trueNames && options.keepPartNumberInFront == 0;
    case OptionVroExtension:
    case OptionTitleFolders:
    case OptionsDateGroup:
    case OptionsQualityGroup:
    case OptionsSourceGroup:
      return !trueNames;
    default:
      // Relies on the enum keeping the date, quality and source radio buttons together; an item
      // inserted between them would fall under this rule too.
      if (item >= OptionRecordingStart && item <= OptionSourceHidden) return !trueNames;
      return true;
  }
}

bool optionsItemTicked(const Settings& options, int item) {
  const ItemField* found = findItem(item);
  if (!found) return false;
  uint8_t value = byteAt(options, found->offset);
  return found->checkBox ? value == 0 : value == found->value;
}

bool optionsItemClicked(Settings& options, int item) {
  const ItemField* found = findItem(item);
  if (!found) return false;
  uint8_t& field = reinterpret_cast<uint8_t*>(&options)[found->offset];
  if (found->checkBox) {
    // Any nonzero value becomes 0, which ticks the box; 0 becomes 1, which clears it.
    field = field ? 0 : 1;
  } else {
    field = found->value;
  }
  return found->rerunsRule;
}

OptionsCopy copyOptions() {
  OptionsCopy copy;
  memcpy(&copy.settings, &settings, sizeof settings);
  memcpy(copy.languageFile, languageFile, sizeof languageFile);
  return copy;
}

// Restores memory only: the configuration file is not written and no language is applied here.
void restoreOptions(const OptionsCopy& copy) {
  memcpy(&settings, &copy.settings, sizeof settings);
  memcpy(languageFile, copy.languageFile, sizeof languageFile);
}

OptionsRefresh decideOptionsRefresh(const OptionsCopy& before, const OptionsCopy& after,
                                    bool withoutDisk) {
  OptionsRefresh refresh;
  const Settings& old = before.settings;
  const Settings& now = after.settings;
  // The language file's name counts only while language is 2; with another value, a changed name
  // alone refreshes nothing.
  refresh.texts = now.language != old.language ||
                  (now.language == 2 &&
                   strncmp(after.languageFile, before.languageFile, LanguageFileSize) != 0);
  if (withoutDisk) return refresh;
  // Both fields are also in gTreeFields, so a database reload always brings a tree rebuild with
  // it. Changing recorderType from 0 to 1 sets both flags, changing sizeUnit from 0 to 2 only
  // rebuildTree.
  refresh.reloadDatabase =
      now.recorderType != old.recorderType || now.nameVariant != old.nameVariant;
  for (size_t offset : gTreeFields) {
    if (byteAt(now, offset) != byteAt(old, offset)) refresh.rebuildTree = true;
  }
  return refresh;
}

void refreshMainTexts() {
  refreshCaptions();
  updateCapacityLine();
}

OptionsRefresh refreshAfterOptions(const OptionsCopy& before) {
  OptionsRefresh refresh = decideOptionsRefresh(before, copyOptions(), noDisk);
  // Done before the disk is touched, so the new texts appear even when reopening fails.
  if (refresh.texts) refreshMainTexts();
  // The disk is read again: opened again first if a failed read closed it, and the
  // tree kept as it is when it is gone.
  if ((refresh.reloadDatabase || refresh.rebuildTree) && reopenRecorderDisk() != 0) {
    // Cleared so that the result tells the caller what was really carried out.
    refresh.reloadDatabase = refresh.rebuildTree = false;
    return refresh;
  }
  // The database comes first, so the tree is rebuilt after the new data is in place.
  if (refresh.reloadDatabase) reloadRecordingDatabase();
  if (refresh.rebuildTree) rebuildTree();
  return refresh;
}

int optionsSave(int selectedRow, const char* rowText) {
  // The language is applied only once the options are saved; a failed save leaves the texts in use
  // alone.
  if (saveOptions(selectedRow, rowText) != 0) return -1;
  applyLanguage();
  return 0;
}

// The pointer leads into the live settings, so a write through it takes effect at once.
uint8_t* exportPanelField(int box) {
  switch (box) {
    case ExportPanelJukebox:
      return &settings.exportSkipJukebox;
    case ExportPanelMedia:
      return &settings.exportSkipMedia;
    case ExportPanelPhoto:
      return &settings.exportSkipPhoto;
    case ExportPanelVideo:
      return &settings.exportSkipVideo;
    default:
      return nullptr;
  }
}

bool exportPanelTicked(int box) {
  const uint8_t* field = exportPanelField(box);
  return field && *field == 0;
}

int exportPanelClicked(int box) {
  uint8_t* field = exportPanelField(box);
  // An unknown box changes nothing and still returns 0.
  return field ? toggleExportFolder(field) : 0;
}

void setOptionsDialogView(const OptionsDialogView* view) {
  gView = view;
}

void optionsCommand() {
  OptionsCopy before = copyOptions();
  // With no view installed the command ends like Cancel.
  int result = gView ? gView->run() : OptionsCancelButton;
  // Any result other than Save counts as Cancel.
  if (result != OptionsSaveButton) {
    restoreOptions(before);
    return;
  }
  refreshAfterOptions(before);
}
