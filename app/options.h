// The Options command: the rules of the options dialog (which controls are ticked
// and enabled, what a click changes), its Save, and what the program refreshes
// after Save: the main window's texts, the recording database and the catalogue
// tree. The dialog itself is a view that the front end installs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "settings/settings.h"

// Controls of the options dialog.
enum OptionsControlId {
  OptionsSaveButton = 1,
  OptionsCancelButton = 2,
  OptionsLanguageList = 231,
  OptionIdxFiles = 241,  // check boxes, ticked when the field is 0
  OptionStrAsVro = 242,
  OptionPartNumberToEnd = 243,
  OptionZerosAsUnderscore = 244,
  OptionNoSinglePartNumber = 245,
  OptionVroExtension = 246,
  OptionTitleFolders = 247,
  OptionsLanguageGroup = 251,  // group boxes
  OptionsMediaGroup = 252,
  OptionsSortingGroup = 253,
  OptionsNamesGroup = 254,
  OptionsRecorderGroup = 255,
  OptionsSizeGroup = 256,
  OptionsDateGroup = 257,
  OptionsQualityGroup = 258,
  OptionsSourceGroup = 259,
  OptionSortByName = 271,  // radio buttons
  OptionUnsorted = 272,
  OptionInformativeNames = 273,
  OptionTrueNames = 274,
  OptionOtherSeries = 275,
  OptionSeriesRH200 = 276,
  OptionBytes = 277,
  OptionKbytes = 278,
  OptionMbytes = 279,
  OptionGbytes = 280,
  OptionRecordingStart = 281,
  OptionFileCreation = 282,
  OptionQualityInColumn = 283,
  OptionQualityInName = 284,
  OptionQualityHidden = 285,
  OptionSourceInColumn = 286,
  OptionSourceInName = 287,
  OptionSourceHidden = 288,
};

// Controls of the export folder panel of the catalogue export's save dialog.
enum ExportPanelControlId {
  ExportPanelJukebox = 241,  // check boxes, ticked when the folder is written
  ExportPanelMedia = 242,
  ExportPanelPhoto = 243,
  ExportPanelVideo = 244,
  ExportPanelGroup = 251,
};

// The settings field of an export panel box, or nullptr.
uint8_t* exportPanelField(int id);
// Whether the box is ticked.
bool exportPanelTicked(int id);
// A click flips the box's field and writes the configuration file at once.
int exportPanelClicked(int id);

// The controls whose enabled state depends on the settings, in id order.
inline constexpr int OptionsRuledControlCount = 18;
extern const int optionsRuledControls[OptionsRuledControlCount];

// Whether a control is enabled for these settings. Controls outside the rule are
// always enabled.
bool optionsControlEnabled(const Settings& options, int id);

// Whether a check box or radio button is ticked for these settings.
bool optionsControlTicked(const Settings& options, int id);

// A click on a check box or radio button changes the settings at once. True when
// the enabling rule has to be applied again.
bool optionsControlClicked(Settings& options, int id);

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
