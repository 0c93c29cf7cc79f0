// The Options command: the dialog's rules (ticks, enabling, clicks), Save, and what
// the program refreshes afterwards, seen through a scripted main window.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <vector>

#include "app/main_window.h"
#include "app/options.h"
#include "base/messages.h"
#include "platform/system.h"
#include "settings/languages.h"
#include "settings/settings.h"
#include "tests/support/engine_test.h"

namespace {

// Plays the user of the options dialog with a script and checks what the program saves, restores
// and refreshes. optionsCommand reaches runDialog through the installed view; the script clicks or
// saves, and gDialogButton tells how the dialog ended. The hooks for the configuration file and
// the language folder both lead to gFolder, where the tests read the results back. The rules for
// enabling, ticks, clicks and refreshing are also checked directly on Settings and OptionsCopy
// values, with no dialog.
std::string gFolder;

// gFolder is read at each call, so a test can redirect the configuration file after SetUp just by
// changing it.
int testConfigPath(char* out, size_t size, bool) {
  snprintf(out, size, "%s/ravelin.conf", gFolder.c_str());
  return 0;
}

int testLanguageFolder(int index, char* out, size_t size) {
  // Index 0 is the one language folder offered here; every other index is answered with -1.
  if (index != 0) return -1;
  snprintf(out, size, "%s", gFolder.c_str());
  return 0;
}

bool englishLocale() {
  return false;
}

// The dialog: what the user does in it, then the button that ends it.
void (*gDialogScript)() = nullptr;
// SetUp does not put this back, so a test that runs optionsCommand sets the button itself.
int gDialogButton = OptionsCancelButton;
int runDialog() {
  // The script is a plain function pointer, so a lambda given to it cannot capture; it works on
  // the global settings instead. Without a script the dialog ends with nothing changed.
  if (gDialogScript) gDialogScript();
  return gDialogButton;
}
const OptionsDialogView gDialog = {runDialog};

class OptionsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    gFolder = folder();
    sys.configPath = testConfigPath;
    sys.languageFolder = testLanguageFolder;
    sys.localeIsRussian = englishLocale;
    // Comes after the locale hook is set, because the default is taken from it. The tests thus
    // start in English.
    initLocaleDefault();
    setMainWindowView(fake::mainWindowView());
    setOptionsDialogView(&gDialog);
    gDialogScript = nullptr;
    noDisk = false;
  }

  void TearDown() override {
    // The views are taken out again, so that code run by later tests does not call into this one's
    // script or window.
    setMainWindowView(nullptr);
    setOptionsDialogView(nullptr);
    noDisk = false;
    EngineTest::TearDown();
  }

  static std::string configPath() { return gFolder + "/ravelin.conf"; }
};

// The ruled items enabled for a name variant and a part-number choice.
std::set<int> enabledItems(uint8_t nameVariant, uint8_t keepPartNumberInFront) {
  Settings options = {};
  options.nameVariant = nameVariant;
  options.keepPartNumberInFront = keepPartNumberInFront;
  std::set<int> enabled;
  // Only the ids listed in optionsRuledItems are asked about. An item outside that list never
  // shows up in the result, which is why the always enabled ones have a loop of their own in the
  // test below.
  for (int id : optionsRuledItems) {
    if (optionsItemEnabled(options, id)) enabled.insert(id);
  }
  return enabled;
}

TEST_F(OptionsTest, EnablingRuleFollowsTheNameVariant) {
  const std::set<int> informative = {
      OptionVroExtension,  OptionTitleFolders,   OptionsDateGroup,     OptionsQualityGroup,
      OptionsSourceGroup,  OptionRecordingStart, OptionFileCreation,   OptionQualityInColumn,
      OptionQualityInName, OptionQualityHidden,  OptionSourceInColumn, OptionSourceInName,
      OptionSourceHidden};
  // With name variant 0 the part-number choice makes no difference. With variant 1 it does: the
  // value 1 takes away the two boxes for zeros and for a single part number.
  EXPECT_EQ(enabledItems(0, 0), informative);
  EXPECT_EQ(enabledItems(0, 1), informative);
  EXPECT_EQ(enabledItems(1, 0),
            (std::set<int>{OptionIdxFiles, OptionStrAsVro, OptionPartNumberToEnd,
                           OptionZerosAsUnderscore, OptionNoSinglePartNumber}));
  EXPECT_EQ(enabledItems(1, 1),
            (std::set<int>{OptionIdxFiles, OptionStrAsVro, OptionPartNumberToEnd}));
  // Everything else is always enabled.
  Settings options = {};
  for (int id :
       {OptionsSaveButton, OptionsCancelButton, OptionsLanguageList, OptionsLanguageGroup,
        OptionsMediaGroup, OptionsSortingGroup, OptionsNamesGroup, OptionsRecorderGroup,
        OptionsSizeGroup, OptionSortByName, OptionUnsorted, OptionInformativeNames, OptionTrueNames,
        OptionOtherSeries, OptionSeriesRH200, OptionBytes, OptionGbytes}) {
    options.nameVariant = 0;
    EXPECT_TRUE(optionsItemEnabled(options, id)) << id;
    options.nameVariant = 1;
    EXPECT_TRUE(optionsItemEnabled(options, id)) << id;
  }
}

TEST_F(OptionsTest, DefaultsTickEveryBoxAndTheButtonOfValueZero) {
  Settings options = {};
  // The loop needs the check box ids to be consecutive. Their fields are stored in the opposite
  // sense, so a zeroed record means that every box is ticked.
  for (int id = OptionIdxFiles; id <= OptionTitleFolders; ++id)
    EXPECT_TRUE(optionsItemTicked(options, id)) << id;
  std::set<int> ticked;
  // The radio button ids must be consecutive too. The range holds seven groups, and exactly one
  // button of each is ticked.
  for (int id = OptionSortByName; id <= OptionSourceHidden; ++id) {
    if (optionsItemTicked(options, id)) ticked.insert(id);
  }
  // The recorder group lists Series RH200 before Other series (value 0).
  EXPECT_EQ(ticked,
            (std::set<int>{OptionSortByName, OptionInformativeNames, OptionOtherSeries, OptionBytes,
                           OptionRecordingStart, OptionQualityInColumn, OptionSourceInColumn}));
  // Size units count from 0 for bytes to 3 for Gbytes, so 3 moves the tick from the first button
  // to the last.
  options.sizeUnit = 3;
  options.hideVroExtension = 1;
  EXPECT_TRUE(optionsItemTicked(options, OptionGbytes));
  EXPECT_FALSE(optionsItemTicked(options, OptionBytes));
  EXPECT_FALSE(optionsItemTicked(options, OptionVroExtension));
}

TEST_F(OptionsTest, ClicksChangeTheSettingsAtOnce) {
  struct Case {
    int id;
    size_t offset;
    uint8_t value;  // after one click from the defaults
    // What optionsItemClicked returns: true for an item that other items' enabling depends on, so
    // the dialog must apply the enabling rule again.
    bool rerunsRule;
  } cases[] = {
      {OptionIdxFiles, offsetof(Settings, showIdxFiles), 1, false},
      {OptionStrAsVro, offsetof(Settings, keepStrExtension), 1, false},
      {OptionPartNumberToEnd, offsetof(Settings, keepPartNumberInFront), 1, true},
      {OptionZerosAsUnderscore, offsetof(Settings, keepPartNumberZeros), 1, false},
      {OptionNoSinglePartNumber, offsetof(Settings, showSinglePartNumber), 1, false},
      {OptionVroExtension, offsetof(Settings, hideVroExtension), 1, false},
      {OptionTitleFolders, offsetof(Settings, hideTitleFolders), 1, false},
      {OptionUnsorted, offsetof(Settings, sortOrder), 1, false},
      {OptionTrueNames, offsetof(Settings, nameVariant), 1, true},
      {OptionSeriesRH200, offsetof(Settings, recorderType), 1, false},
      {OptionMbytes, offsetof(Settings, sizeUnit), 2, false},
      {OptionFileCreation, offsetof(Settings, dateSource), 1, false},
      {OptionQualityHidden, offsetof(Settings, qualityPlacement), 2, false},
      {OptionSourceInName, offsetof(Settings, sourcePlacement), 1, false},
  };
  for (const Case& c : cases) {
    Settings options = {};
    EXPECT_EQ(optionsItemClicked(options, c.id), c.rerunsRule) << c.id;
    Settings expected = {};
    // Works because the fields in the table are one byte wide. For OptionMbytes it puts 2 into the
    // byte of sizeUnit and leaves the rest 0.
    reinterpret_cast<uint8_t*>(&expected)[c.offset] = c.value;
    // The whole record is compared, so a click that also changed some other field would fail.
    EXPECT_EQ(memcmp(&options, &expected, sizeof options), 0) << c.id;
  }
  // A second click on a check box ticks it again; a radio button stays chosen.
  Settings options = {};
  optionsItemClicked(options, OptionIdxFiles);
  optionsItemClicked(options, OptionIdxFiles);
  EXPECT_EQ(options.showIdxFiles, 0);
  optionsItemClicked(options, OptionKbytes);
  optionsItemClicked(options, OptionKbytes);
  EXPECT_EQ(options.sizeUnit, 1);
  // The variant is already 0 and does not change, yet the click still reports that the rule must
  // run again.
  EXPECT_TRUE(optionsItemClicked(options, OptionInformativeNames));
  EXPECT_EQ(options.nameVariant, 0);
}

TEST_F(OptionsTest, UntickingThePartNumberDisablesItsTwoBoxes) {
  Settings options = {};
  // Variant 1 comes first, since under variant 0 the two boxes are disabled anyway and the test
  // would show nothing.
  optionsItemClicked(options, OptionTrueNames);
  EXPECT_TRUE(optionsItemEnabled(options, OptionZerosAsUnderscore));
  EXPECT_TRUE(optionsItemClicked(options, OptionPartNumberToEnd));
  EXPECT_FALSE(optionsItemEnabled(options, OptionZerosAsUnderscore));
  EXPECT_FALSE(optionsItemEnabled(options, OptionNoSinglePartNumber));
  // The box that disables the other two stays enabled itself, so the user can tick it again.
  EXPECT_TRUE(optionsItemEnabled(options, OptionPartNumberToEnd));
}

OptionsCopy defaults() {
  OptionsCopy copy = {};
  // Language 0 is the built-in Russian, 1 the built-in English, and 2 a language file, whose name
  // then counts as well.
  copy.settings.language = 1;
  return copy;
}

TEST_F(OptionsTest, RefreshDecisions) {
  struct Case {
    const char* what;
    void (*change)(OptionsCopy&);
    bool withoutDisk;
    // In the cases below the first flag follows the language and the third an option shown in the
    // tree. The second is set only by the recorder type and the name variant, which set the third
    // too.
    OptionsRefresh expected;
  } cases[] = {
      {"nothing", [](OptionsCopy&) {}, false, {}},
      {"language", [](OptionsCopy& c) { c.settings.language = 0; }, false, {true, false, false}},
      {"language file",
       [](OptionsCopy& c) {
         c.settings.language = 2;
         strcpy(c.languageFile, "b.lng");
       },
       false,
       {true, false, false}},
      {"stale file name of a built-in language",
       [](OptionsCopy& c) { strcpy(c.languageFile, "b.lng"); },
       false,
       {}},
      {"size unit", [](OptionsCopy& c) { c.settings.sizeUnit = 2; }, false, {false, false, true}},
      {"recorder type",
       [](OptionsCopy& c) { c.settings.recorderType = 1; },
       false,
       {false, true, true}},
      {"name variant",
       [](OptionsCopy& c) { c.settings.nameVariant = 1; },
       false,
       {false, true, true}},
      {"export folders",
       [](OptionsCopy& c) {
         c.settings.exportSkipJukebox = 1;
         c.settings.exportSkipVideo = 1;
       },
       false,
       {}},
      {"language and size unit without a disk",
       [](OptionsCopy& c) {
         // All three fields change, but without a disk only the language's flag may remain.
         c.settings.language = 0;
         c.settings.sizeUnit = 1;
         c.settings.recorderType = 1;
       },
       true,
       {true, false, false}},
  };
  for (const Case& c : cases) {
    OptionsCopy after = defaults();
    c.change(after);
    EXPECT_EQ(decideOptionsRefresh(defaults(), after, c.withoutDisk), c.expected) << c.what;
  }
  // Every option of the tree's names and texts rebuilds it.
  const size_t treeFields[] = {
      offsetof(Settings, sortOrder),
      offsetof(Settings, showIdxFiles),
      offsetof(Settings, keepStrExtension),
      offsetof(Settings, keepPartNumberInFront),
      offsetof(Settings, keepPartNumberZeros),
      offsetof(Settings, showSinglePartNumber),
      offsetof(Settings, sizeUnit),
      offsetof(Settings, hideVroExtension),
      offsetof(Settings, hideTitleFolders),
      offsetof(Settings, dateSource),
      offsetof(Settings, qualityPlacement),
      offsetof(Settings, sourcePlacement),
  };
  for (size_t offset : treeFields) {
    OptionsCopy after = defaults();
    // Each of these fields is one byte and 0 in the defaults, so writing 1 is a change of exactly
    // one option.
    reinterpret_cast<uint8_t*>(&after.settings)[offset] = 1;
    EXPECT_EQ(decideOptionsRefresh(defaults(), after, false), (OptionsRefresh{false, false, true}))
        << offset;
  }
}

// Comment lines that bring a language file over the 120-byte minimum.
const char Padding[] =
    "// Language file for the tests of the options command.\n"
    "// Every line that starts with two slashes is a comment.\n";

TEST_F(OptionsTest, SavingANewLanguageSetsTheFiveCaptions) {
  // The unnamed stream is destroyed at the end of this statement, which closes the file before the
  // dialog's script loads it. The file holds only messages 5 and 4, so Quit and Clear are expected
  // from the English default.
  std::ofstream(gFolder + "/deutsch.lng") << Padding << "5 \"Einstellungen\"\n4 \"Kopieren\"\n";
  // The saving is done inside the script; the button set below only tells optionsCommand how the
  // dialog ended.
  gDialogScript = [] { ASSERT_EQ(optionsSave(2, "deutsch.lng"), 0); };
  gDialogButton = OptionsSaveButton;
  optionsCommand();
  // Copy, Options, Quit, Clear and the catalogue's text.
  std::vector<std::vector<std::string>> expected = {
      {"Kopieren", "Einstellungen", "Quit", "Clear", "Write txt"}};
  EXPECT_EQ(fake::mainWindow.captions, expected);
  EXPECT_EQ(settings.language, 2);
  EXPECT_STREQ(languageFile, "deutsch.lng");
  // The 64-byte record is followed by the file's name with its closing zero: 64 + 12 = 76 bytes.
  EXPECT_EQ(std::filesystem::file_size(configPath()), 64u + sizeof "deutsch.lng");
  EXPECT_TRUE(fake::boxes.empty());
}

TEST_F(OptionsTest, SavingOtherOptionsKeepsTheCaptions) {
  gDialogScript = [] {
    optionsItemClicked(settings, OptionMbytes);
    ASSERT_EQ(optionsSave(1, "English"), 0);
  };
  gDialogButton = OptionsSaveButton;
  // Taken before the command runs, because the script changes the global settings themselves and
  // the refresh is decided from the difference.
  OptionsCopy before = copyOptions();
  optionsCommand();
  // The rebuild empties the chosen-file lines; the five captions stay.
  EXPECT_TRUE(fake::mainWindow.captions.empty());
  EXPECT_TRUE(fake::mainWindow.capacity.empty());
  EXPECT_EQ(settings.sizeUnit, 2);
  // A built-in language adds no file name, so the record stands alone.
  EXPECT_EQ(std::filesystem::file_size(configPath()), 64u);
  // The same change decides a rebuild of the tree, but not without a disk.
  EXPECT_EQ(decideOptionsRefresh(before, copyOptions(), false),
            (OptionsRefresh{false, false, true}));
  // The same difference as above, now without a disk, must refresh nothing.
  noDisk = true;
  EXPECT_EQ(refreshAfterOptions(before), OptionsRefresh{});
}

TEST_F(OptionsTest, CancelPutsEveryOptionBack) {
  // A value other than the default, so that putting the options back can be told from resetting
  // them to zero.
  settings.sizeUnit = 1;
  snprintf(languageFile, sizeof languageFile, "%s", "");
  gDialogScript = [] {
    optionsItemClicked(settings, OptionTrueNames);
    optionsItemClicked(settings, OptionIdxFiles);
    // The language and its file name are changed too, since Cancel must restore the name, which
    // lies outside the settings record.
    settings.language = 2;
    snprintf(languageFile, sizeof languageFile, "%s", "deutsch.lng");
  };
  gDialogButton = OptionsCancelButton;
  OptionsCopy before = copyOptions();
  optionsCommand();
  EXPECT_EQ(memcmp(&settings, &before.settings, sizeof settings), 0);
  EXPECT_STREQ(languageFile, "");
  EXPECT_TRUE(fake::mainWindow.captions.empty());
  EXPECT_TRUE(fake::mainWindow.capacity.empty());
  // Cancel writes nothing, so the configuration file must not even be created.
  EXPECT_FALSE(std::filesystem::exists(configPath()));
}

TEST_F(OptionsTest, SaveThatCannotWriteKeepsTheDialogOpen) {
  // No such folder exists, so the configuration file cannot be created there and the save returns
  // -1.
  gFolder += "/missing";
  EXPECT_EQ(optionsSave(0, "Russian"), -1);
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_NE(fake::boxes[0].text.find("Error at opening a file for record."), std::string::npos);
  // The language was not applied.
  EXPECT_EQ(currentCatalogue(), CatalogueEnglish);
}

TEST_F(OptionsTest, LanguageFileThatFailsOnSaveFallsBackAndStillCloses) {
  // No file of this name is written to the folder, so loading it fails, and yet the save must
  // return 0.
  gDialogScript = [] { ASSERT_EQ(optionsSave(2, "gone.lng"), 0); };
  gDialogButton = OptionsSaveButton;
  // The run starts in Russian, in the settings and in the catalogue alike, so that falling back to
  // English is a real change and sets the captions.
  settings.language = 0;
  selectCatalogue(CatalogueRussian);
  optionsCommand();
  // The file keeps naming the language file; the run falls back to the locale default.
  EXPECT_EQ(std::filesystem::file_size(configPath()), 64u + sizeof "gone.lng");
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(currentCatalogue(), CatalogueEnglish);
  EXPECT_EQ(settings.language, 1);
  // Russian before, English now: the captions follow.
  ASSERT_EQ(fake::mainWindow.captions.size(), 1u);
  // Index 1 is the caption of the Options button, the second of the five.
  EXPECT_EQ(fake::mainWindow.captions[0][1], "Options");
}

}  // namespace

// The export folder panel: each box stands for its folder's field and a click is saved
// at once, whether or not the save dialog is then confirmed.
TEST_F(OptionsTest, ExportPanelBoxesFlipTheirFolderAndSaveAtOnce) {
  const struct {
    int id;
    // A pointer to the member lets the loop read each box's own field from the global settings.
    uint8_t Settings::*field;
  } boxes[] = {{ExportPanelJukebox, &Settings::exportSkipJukebox},
               {ExportPanelMedia, &Settings::exportSkipMedia},
               {ExportPanelPhoto, &Settings::exportSkipPhoto},
               {ExportPanelVideo, &Settings::exportSkipVideo}};
  for (const auto& box : boxes) {
    SCOPED_TRACE(box.id);
    // The old file is removed, so the bytes read below can only come from this box's click.
    std::filesystem::remove(configPath());
    // The fields say which folders to skip: 0 is a ticked box, and the first click stores 1.
    EXPECT_TRUE(exportPanelTicked(box.id));
    ASSERT_EQ(exportPanelClicked(box.id), 0);
    EXPECT_EQ(settings.*box.field, 1);
    EXPECT_FALSE(exportPanelTicked(box.id));
    std::vector<char> bytes;
    {
      std::ifstream file(configPath(), std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(file), {});
    }
    ASSERT_EQ(bytes.size(), 64u);
    // This relies on the four fields lying next to each other in the order of the box ids: a box
    // whose id is 2 above the first has its byte 2 after exportSkipJukebox.
    EXPECT_EQ(bytes[offsetof(Settings, exportSkipJukebox) + (box.id - ExportPanelJukebox)], 1);
    // The second click puts the field back to 0, so the next box starts from the same state.
    ASSERT_EQ(exportPanelClicked(box.id), 0);
    EXPECT_TRUE(exportPanelTicked(box.id));
  }
  // An id that belongs to no box gives a null field, which a caller must check before using it.
  EXPECT_EQ(exportPanelField(ExportPanelBoxCount), nullptr);
}
