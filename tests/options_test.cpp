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

std::string gFolder;

int testConfigPath(char* out, size_t size, bool) {
  snprintf(out, size, "%s/ravelin.conf", gFolder.c_str());
  return 0;
}

int testLanguageFolder(int index, char* out, size_t size) {
  if (index != 0) return -1;
  snprintf(out, size, "%s", gFolder.c_str());
  return 0;
}

bool englishLocale() {
  return false;
}

// The dialog: what the user does in it, then the button that ends it.
void (*gDialogScript)() = nullptr;
int gDialogButton = OptionsCancelButton;
int runDialog() {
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
    initLocaleDefault();
    setMainWindowView(fake::mainWindowView());
    setOptionsDialogView(&gDialog);
    gDialogScript = nullptr;
    noDisk = false;
  }

  void TearDown() override {
    setMainWindowView(nullptr);
    setOptionsDialogView(nullptr);
    noDisk = false;
    EngineTest::TearDown();
  }

  static std::string configPath() { return gFolder + "/ravelin.conf"; }
};

// The ruled controls enabled for a name variant and a part-number choice.
std::set<int> enabledControls(uint8_t nameVariant, uint8_t keepPartNumberInFront) {
  Settings options = {};
  options.nameVariant = nameVariant;
  options.keepPartNumberInFront = keepPartNumberInFront;
  std::set<int> enabled;
  for (int id : optionsRuledControls) {
    if (optionsControlEnabled(options, id)) enabled.insert(id);
  }
  return enabled;
}

TEST_F(OptionsTest, EnablingRuleFollowsTheNameVariant) {
  const std::set<int> informative = {246, 247, 257, 258, 259, 281, 282,
                                     283, 284, 285, 286, 287, 288};
  EXPECT_EQ(enabledControls(0, 0), informative);
  EXPECT_EQ(enabledControls(0, 1), informative);
  EXPECT_EQ(enabledControls(1, 0), (std::set<int>{241, 242, 243, 244, 245}));
  EXPECT_EQ(enabledControls(1, 1), (std::set<int>{241, 242, 243}));
  // Everything else is always enabled.
  Settings options = {};
  for (int id : {1, 2, 231, 251, 252, 253, 254, 255, 256, 271, 272, 273, 274, 275, 276, 277, 280}) {
    options.nameVariant = 0;
    EXPECT_TRUE(optionsControlEnabled(options, id)) << id;
    options.nameVariant = 1;
    EXPECT_TRUE(optionsControlEnabled(options, id)) << id;
  }
}

TEST_F(OptionsTest, DefaultsTickEveryBoxAndTheButtonOfValueZero) {
  Settings options = {};
  for (int id = 241; id <= 247; ++id)
    EXPECT_TRUE(optionsControlTicked(options, id)) << id;
  std::set<int> ticked;
  for (int id = 271; id <= 288; ++id) {
    if (optionsControlTicked(options, id)) ticked.insert(id);
  }
  // The recorder group lists Series RH200 (276) before Other series (275, value 0).
  EXPECT_EQ(ticked, (std::set<int>{271, 273, 275, 277, 281, 283, 286}));
  options.sizeUnit = 3;
  options.hideVroExtension = 1;
  EXPECT_TRUE(optionsControlTicked(options, 280));
  EXPECT_FALSE(optionsControlTicked(options, 277));
  EXPECT_FALSE(optionsControlTicked(options, 246));
}

TEST_F(OptionsTest, ClicksChangeTheSettingsAtOnce) {
  struct Case {
    int id;
    size_t offset;
    uint8_t value;  // after one click from the defaults
    bool rerunsRule;
  } cases[] = {
      {241, offsetof(Settings, showIdxFiles), 1, false},
      {242, offsetof(Settings, keepStrExtension), 1, false},
      {243, offsetof(Settings, keepPartNumberInFront), 1, true},
      {244, offsetof(Settings, keepPartNumberZeros), 1, false},
      {245, offsetof(Settings, showSinglePartNumber), 1, false},
      {246, offsetof(Settings, hideVroExtension), 1, false},
      {247, offsetof(Settings, hideTitleFolders), 1, false},
      {272, offsetof(Settings, sortOrder), 1, false},
      {274, offsetof(Settings, nameVariant), 1, true},
      {276, offsetof(Settings, recorderType), 1, false},
      {279, offsetof(Settings, sizeUnit), 2, false},
      {282, offsetof(Settings, dateSource), 1, false},
      {285, offsetof(Settings, qualityPlacement), 2, false},
      {287, offsetof(Settings, sourcePlacement), 1, false},
  };
  for (const Case& c : cases) {
    Settings options = {};
    EXPECT_EQ(optionsControlClicked(options, c.id), c.rerunsRule) << c.id;
    Settings expected = {};
    reinterpret_cast<uint8_t*>(&expected)[c.offset] = c.value;
    EXPECT_EQ(memcmp(&options, &expected, sizeof options), 0) << c.id;
  }
  // A second click on a check box ticks it again; a radio button stays chosen.
  Settings options = {};
  optionsControlClicked(options, 241);
  optionsControlClicked(options, 241);
  EXPECT_EQ(options.showIdxFiles, 0);
  optionsControlClicked(options, 278);
  optionsControlClicked(options, 278);
  EXPECT_EQ(options.sizeUnit, 1);
  EXPECT_TRUE(optionsControlClicked(options, 273));
  EXPECT_EQ(options.nameVariant, 0);
}

TEST_F(OptionsTest, UntickingThePartNumberDisablesItsTwoBoxes) {
  Settings options = {};
  optionsControlClicked(options, 274);
  EXPECT_TRUE(optionsControlEnabled(options, 244));
  EXPECT_TRUE(optionsControlClicked(options, 243));
  EXPECT_FALSE(optionsControlEnabled(options, 244));
  EXPECT_FALSE(optionsControlEnabled(options, 245));
  EXPECT_TRUE(optionsControlEnabled(options, 243));
}

OptionsCopy defaults() {
  OptionsCopy copy = {};
  copy.settings.language = 1;
  return copy;
}

TEST_F(OptionsTest, RefreshDecisions) {
  struct Case {
    const char* what;
    void (*change)(OptionsCopy&);
    bool withoutDisk;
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
  std::ofstream(gFolder + "/deutsch.lng") << Padding << "5 \"Einstellungen\"\n4 \"Kopieren\"\n";
  gDialogScript = [] { ASSERT_EQ(optionsSave(2, "deutsch.lng"), 0); };
  gDialogButton = OptionsSaveButton;
  optionsCommand();
  // Copy, Options, Quit, Clear and the catalogue's text.
  std::vector<std::vector<std::string>> expected = {
      {"Kopieren", "Einstellungen", "Quit", "Clear", "Write txt"}};
  EXPECT_EQ(fake::mainWindow.captions, expected);
  EXPECT_EQ(settings.language, 2);
  EXPECT_STREQ(languageFile, "deutsch.lng");
  EXPECT_EQ(std::filesystem::file_size(configPath()), 64u + sizeof "deutsch.lng");
  EXPECT_TRUE(fake::boxes.empty());
}

TEST_F(OptionsTest, SavingOtherOptionsKeepsTheCaptions) {
  gDialogScript = [] {
    optionsControlClicked(settings, OptionMbytes);
    ASSERT_EQ(optionsSave(1, "English"), 0);
  };
  gDialogButton = OptionsSaveButton;
  OptionsCopy before = copyOptions();
  optionsCommand();
  // The rebuild empties the chosen-file lines; the five captions stay.
  EXPECT_TRUE(fake::mainWindow.captions.empty());
  EXPECT_TRUE(fake::mainWindow.capacity.empty());
  EXPECT_EQ(settings.sizeUnit, 2);
  EXPECT_EQ(std::filesystem::file_size(configPath()), 64u);
  // The same change decides a rebuild of the tree, but not without a disk.
  EXPECT_EQ(decideOptionsRefresh(before, copyOptions(), false),
            (OptionsRefresh{false, false, true}));
  noDisk = true;
  EXPECT_EQ(refreshAfterOptions(before), OptionsRefresh{});
}

TEST_F(OptionsTest, CancelPutsEveryOptionBack) {
  settings.sizeUnit = 1;
  snprintf(languageFile, sizeof languageFile, "%s", "");
  gDialogScript = [] {
    optionsControlClicked(settings, OptionTrueNames);
    optionsControlClicked(settings, OptionIdxFiles);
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
  EXPECT_FALSE(std::filesystem::exists(configPath()));
}

TEST_F(OptionsTest, SaveThatCannotWriteKeepsTheDialogOpen) {
  gFolder += "/missing";
  EXPECT_EQ(optionsSave(0, "Russian"), -1);
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_NE(fake::boxes[0].text.find("Error at opening a file for record."), std::string::npos);
  // The language was not applied.
  EXPECT_EQ(currentCatalogue(), CatalogueEnglish);
}

TEST_F(OptionsTest, LanguageFileThatFailsOnSaveFallsBackAndStillCloses) {
  gDialogScript = [] { ASSERT_EQ(optionsSave(2, "gone.lng"), 0); };
  gDialogButton = OptionsSaveButton;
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
  EXPECT_EQ(fake::mainWindow.captions[0][1], "Options");
}

}  // namespace

// The export folder panel: each box stands for its folder's field and a click is saved
// at once, whether or not the save dialog is then confirmed.
TEST_F(OptionsTest, ExportPanelBoxesFlipTheirFolderAndSaveAtOnce) {
  const struct {
    int id;
    uint8_t Settings::*field;
  } boxes[] = {{ExportPanelJukebox, &Settings::exportSkipJukebox},
               {ExportPanelMedia, &Settings::exportSkipMedia},
               {ExportPanelPhoto, &Settings::exportSkipPhoto},
               {ExportPanelVideo, &Settings::exportSkipVideo}};
  for (const auto& box : boxes) {
    SCOPED_TRACE(box.id);
    std::filesystem::remove(configPath());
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
    EXPECT_EQ(bytes[offsetof(Settings, exportSkipJukebox) + (box.id - ExportPanelJukebox)], 1);
    ASSERT_EQ(exportPanelClicked(box.id), 0);
    EXPECT_TRUE(exportPanelTicked(box.id));
  }
  EXPECT_EQ(exportPanelField(ExportPanelGroup), nullptr);
}
