// The Options command: the rules of the options dialog (which controls are ticked
// and enabled, what a click changes), its Save, and what the program refreshes
// after Save: the main window's texts, the recording database and the catalogue
// tree. The dialog itself is a view that the front end installs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "settings/settings.h"

// The items of the options dialog: its two buttons, the language list, the check
// boxes, the group boxes and the radio buttons. The front end maps them onto its
// controls.
enum OptionsItem {
  OptionsSaveButton,
  OptionsCancelButton,
  OptionsLanguageList,
  OptionIdxFiles,  // check boxes, ticked when the field is 0
  OptionStrAsVro,
  OptionPartNumberToEnd,
  OptionZerosAsUnderscore,
  OptionNoSinglePartNumber,
  OptionVroExtension,
  OptionTitleFolders,
  OptionsLanguageGroup,  // group boxes
  OptionsMediaGroup,
  OptionsSortingGroup,
  OptionsNamesGroup,
  OptionsRecorderGroup,
  OptionsSizeGroup,
  OptionsDateGroup,
  OptionsQualityGroup,
  OptionsSourceGroup,
  OptionSortByName,  // radio buttons
  OptionUnsorted,
  OptionInformativeNames,
  OptionTrueNames,
  OptionOtherSeries,
  OptionSeriesRH200,
  OptionBytes,
  OptionKbytes,
  OptionMbytes,
  OptionGbytes,
  OptionRecordingStart,
  OptionFileCreation,
  OptionQualityInColumn,
  OptionQualityInName,
  OptionQualityHidden,
  OptionSourceInColumn,
  OptionSourceInName,
  OptionSourceHidden,
  OptionsItemCount,
};

// The boxes of the export folder panel in the catalogue export's save dialog, each
// ticked when its top folder is written.
enum ExportPanelBox {
  ExportPanelJukebox,
  ExportPanelMedia,
  ExportPanelPhoto,
  ExportPanelVideo,
  ExportPanelBoxCount,
};

// The settings field of an export panel box (ExportPanelBox), or nullptr.
uint8_t* exportPanelField(int box);
// Whether the box is ticked.
bool exportPanelTicked(int box);
// A click flips the box's field and writes the configuration file at once.
int exportPanelClicked(int box);

// The items whose enabled state depends on the settings, in item order.
inline constexpr int OptionsRuledItemCount = 18;
extern const int optionsRuledItems[OptionsRuledItemCount];

// Whether an item (OptionsItem) is enabled for these settings. Items outside the rule
// are always enabled.
bool optionsItemEnabled(const Settings& options, int item);

// Whether a check box or radio button is ticked for these settings.
bool optionsItemTicked(const Settings& options, int item);

// A click on a check box or radio button changes the settings at once. True when
// the enabling rule has to be applied again.
bool optionsItemClicked(Settings& options, int item);

// The options as the dialog found them: restored by Cancel, compared after Save.
struct OptionsCopy {
  Settings settings;
  char languageFile[LanguageFileSize];
};
OptionsCopy copyOptions();
void restoreOptions(const OptionsCopy& copy);

// What Save changed and what has to follow.
struct OptionsRefresh {
  bool texts = false;           // the main window's captions and the capacity line
  bool reloadDatabase = false;  // the recording database (its options changed)
  bool rebuildTree = false;     // the catalogue tree (an option of its names or texts)
  bool operator==(const OptionsRefresh&) const = default;
};
OptionsRefresh decideOptionsRefresh(const OptionsCopy& before, const OptionsCopy& after,
                                    bool withoutDisk);

// Decides against the live settings and the no-disk flag, and carries it out.
OptionsRefresh refreshAfterOptions(const OptionsCopy& before);

// Sets the captions of Copy, Options, Quit, Clear and Write txt from the current
// catalogue and recomputes the capacity line.
void refreshMainTexts();

// Save: writes the options with the language list's selected row (-1 none, 0 and 1
// the built-in languages, later rows the language file rowText) and applies the
// language. 0 closes the dialog; -1 (after the message) keeps it open.
int optionsSave(int selectedRow, const char* rowText);

// The dialog: runs modally on the live settings and returns the button that ended
// it, OptionsSaveButton or OptionsCancelButton.
struct OptionsDialogView {
  int (*run)();
};
void setOptionsDialogView(const OptionsDialogView* view);

// The main window's Options command: the dialog, then Cancel's restore or Save's
// refresh.
void optionsCommand();
