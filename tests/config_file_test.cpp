// The configuration file: its exact format, the accepted and refused forms.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/messages.h"
#include "platform/system.h"
#include "settings/config_file.h"
#include "settings/settings.h"
#include "settings/window_layout.h"
#include "tests/support/engine_test.h"

namespace {

// Shared by the path callback, the file helpers and the tests. SetUp sets it before each test, and
// a test may point it elsewhere before calling the writer.
std::string gConfigPath;

// Installed as sys.configPath. A plain function pointer cannot capture the fixture, so the path
// comes from the global. The bool argument makes no difference here, and the result is always 0.
int testConfigPath(char* out, size_t size, bool) {
  snprintf(out, size, "%s", gConfigPath.c_str());
  return 0;
}

// Answers that the locale is not Russian, so a missing file must end in language 1 whatever
// machine runs the tests.
bool englishLocale() {
  return false;
}

// Points the settings code at a file in the test's own folder. Tests build raw bytes with record,
// store them with writeFile, load them, and compare the settings with the message boxes shown; the
// saving tests go the other way and check the bytes from readFile.
class ConfigFileTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    gConfigPath = folder() + "/ravelin.conf";
    sys.configPath = testConfigPath;
    sys.localeIsRussian = englishLocale;
  }

  // Builds the record by byte offset and not through Settings, so a field that moves in the struct
  // makes the tests fail instead of moving along with it. The twelve copied characters carry no
  // NUL; the zero fill supplies it at byte 12.
  static std::vector<uint8_t> record(uint8_t language) {
    std::vector<uint8_t> bytes(64, 0);
    memcpy(bytes.data(), "ravelin.conf", 12);
    bytes[23] = 1;  // sortOrder
    bytes[32] = 2;  // sizeUnit
    bytes[29] = language;
    return bytes;
  }

  static void writeFile(const std::vector<uint8_t>& bytes) {
    // Binary mode keeps byte values such as 10 from being translated on Windows. The stream closes
    // on return, so the whole file is on disk before a test loads it.
    std::ofstream out(gConfigPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

  static std::vector<uint8_t> readFile() {
    std::ifstream in(gConfigPath, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(ConfigFileTest, MissingFileGivesDefaultsAndWritesNothing) {
  // A value other than the default, so the comparison below fails if loading merely leaves the old
  // settings alone.
  settings.sizeUnit = 3;
  loadSettings();
  Settings zero = {};
  zero.language = 1;
  // Compares the whole struct, so the reserved and layout bytes must be zero too; language is the
  // one default that is not.
  EXPECT_EQ(memcmp(&settings, &zero, sizeof settings), 0);
  EXPECT_EQ(currentCatalogue(), CatalogueEnglish);
  EXPECT_FALSE(std::filesystem::exists(gConfigPath));
  EXPECT_TRUE(fake::boxes.empty());
}

TEST_F(ConfigFileTest, RecordOfSixtyFourBytesLoadsAndExtraBytesAreIgnored) {
  std::vector<uint8_t> bytes = record(1);
  // Makes 67 bytes. Language 1 takes no name from the tail, so languageFile must stay empty.
  bytes.insert(bytes.end(), {'x', 'y', 'z'});
  writeFile(bytes);
  loadSettings();
  EXPECT_EQ(settings.sortOrder, 1);
  EXPECT_EQ(settings.sizeUnit, 2);
  EXPECT_EQ(settings.language, 1);
  EXPECT_STREQ(languageFile, "");
  EXPECT_TRUE(fake::boxes.empty());
}

TEST_F(ConfigFileTest, RussianChoiceMakesTheRussianTableCurrent) {
  // Language 0 in the file has to win over the locale callback, which says the system is not
  // Russian.
  writeFile(record(0));
  loadSettings();
  EXPECT_EQ(currentCatalogue(), CatalogueRussian);
}

TEST_F(ConfigFileTest, ShortFileIsRefusedWithMessage86) {
  std::vector<uint8_t> bytes = record(1);
  // One byte under the minimum. Byte 23 is still in the file with the value 1, so a sortOrder of 0
  // shows that nothing of a short record is applied.
  bytes.resize(63);
  writeFile(bytes);
  loadSettings();
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(fake::boxes[0].text, gConfigPath + "\nThe file has too small size");
  EXPECT_EQ(settings.sortOrder, 0);
}

TEST_F(ConfigFileTest, ForeignSignatureIsRefusedWithMessage88) {
  std::vector<uint8_t> bytes = record(1);
  // Eleven characters and the NUL, so the text first differs at byte 9, 'f' for 'o'. The size
  // stays 64, which leaves the signature as the only reason to refuse.
  memcpy(bytes.data(), "ravelin.cfg", 12);
  writeFile(bytes);
  loadSettings();
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(fake::boxes[0].text, gConfigPath + "\nThe incorrect identifier of a file.");
  EXPECT_EQ(settings.sortOrder, 0);
  EXPECT_EQ(settings.sizeUnit, 0);
}

TEST_F(ConfigFileTest, LanguageFileNameFollowsTheRecord) {
  std::vector<uint8_t> bytes = record(2);
  const char name[] = "deutsch.lng";
  // sizeof counts the NUL, so the tail is 12 bytes and the file 76.
  bytes.insert(bytes.end(), name, name + sizeof name);
  writeFile(bytes);
  EXPECT_EQ(readConfigFile(gConfigPath.c_str()), 0);
  EXPECT_EQ(settings.language, 2);
  EXPECT_STREQ(languageFile, "deutsch.lng");
}

TEST_F(ConfigFileTest, TailWithoutNulKeepsTheOptionsAndDropsTheLanguage) {
  std::vector<uint8_t> bytes = record(2);
  // No zero byte anywhere in the tail. The read still returns 0: the options are kept, language
  // falls back from 2 to 1 and one message is shown.
  bytes.insert(bytes.end(), 300, 'a');
  writeFile(bytes);
  EXPECT_EQ(readConfigFile(gConfigPath.c_str()), 0);
  EXPECT_EQ(settings.sortOrder, 1);
  EXPECT_EQ(settings.language, 1);
  EXPECT_STREQ(languageFile, "");
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(fake::boxes[0].text, gConfigPath + "\nError at reading a file.");
}

TEST_F(ConfigFileTest, NameLongerThanTheFieldIsRefusedTheSameWay) {
  std::vector<uint8_t> bytes = record(2);
  bytes.insert(bytes.end(), 260, 'b');
  // This tail does end in a NUL, so here the length of 260 characters is what gets the name
  // refused.
  bytes.push_back(0);
  writeFile(bytes);
  EXPECT_EQ(readConfigFile(gConfigPath.c_str()), 0);
  EXPECT_EQ(settings.language, 1);
  EXPECT_STREQ(languageFile, "");
}

TEST_F(ConfigFileTest, LanguageFileNameThatIsAPathIsRefusedTheSameWay) {
  // A file of language lines one folder up: named as a path, it is never read.
  std::filesystem::path config(gConfigPath);
  // The config file lies in the test folder, so this path is beside that folder, not in it. The
  // file really exists, which separates a refused name from a failed open.
  std::string outside = (config.parent_path().parent_path() / "outside.lng").string();
  std::ofstream(outside, std::ios::binary) << std::string(120, '/') << "\n5 \"Outside\"\n";
  // Covers a slash, the system's own separator, the two dot names, an empty name and a full path.
  // Where the separator is '/', the second entry repeats the first.
  for (std::string name :
       {std::string("../outside.lng"), std::string("..") + sys.separator + "outside.lng",
        std::string(".."), std::string("."), std::string(""), outside}) {
    SCOPED_TRACE(name);
    // Each round expects exactly one box, so those of the round before must go.
    fake::boxes.clear();
    std::vector<uint8_t> bytes = record(2);
    for (char c : name)
      bytes.push_back(static_cast<uint8_t>(c));
    bytes.push_back(0);
    writeFile(bytes);
    loadSettings();
    EXPECT_EQ(settings.language, 1);
    EXPECT_EQ(settings.sortOrder, 1);
    EXPECT_STREQ(languageFile, "");
    EXPECT_EQ(currentCatalogue(), CatalogueEnglish);
    EXPECT_STREQ(messageText(MsgOptions), "Options");
    EXPECT_EQ(fake::boxTexts(),
              std::vector<std::string>{gConfigPath + "\nError at reading a file."});
  }
  // It was written outside the test's own folder, so it is removed by hand.
  std::filesystem::remove(outside);
}

TEST_F(ConfigFileTest, SavingABuiltInLanguageWritesSixtyFourBytes) {
  settings.hideTitleFolders = 1;
  // Leftover memory in the reserved bytes must not reach the file: byte 9 here, 0 in the saved
  // record.
  settings.reserved[0] = 9;
  ASSERT_EQ(saveOptions(0, "ignored"), 0);
  std::vector<uint8_t> bytes = readFile();
  ASSERT_EQ(bytes.size(), 64u);
  EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data()), "ravelin.conf");
  EXPECT_EQ(bytes[29], 0);
  EXPECT_EQ(bytes[41], 1);
  EXPECT_EQ(bytes[offsetof(Settings, reserved)], 0);
}

TEST_F(ConfigFileTest, SavingALanguageFileAppendsItsNameAndNul) {
  // Position 3 is stored as language 2, the value that says a name follows the record. The name
  // has 12 characters and a NUL, which gives the 13 extra bytes.
  ASSERT_EQ(saveOptions(3, "italiano.lng"), 0);
  std::vector<uint8_t> bytes = readFile();
  ASSERT_EQ(bytes.size(), 64u + 13u);
  EXPECT_EQ(bytes[29], 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 64), "italiano.lng");
}

TEST_F(ConfigFileTest, ExportFolderClickWritesAFileTheNextStartAccepts) {
  ASSERT_EQ(toggleExportFolder(&settings.exportSkipPhoto), 0);
  EXPECT_EQ(settings.exportSkipPhoto, 1);
  // Wiped so that the 1 expected below can come only from the file the toggle wrote.
  memset(&settings, 0, sizeof settings);
  loadSettings();
  EXPECT_TRUE(fake::boxes.empty());
  EXPECT_EQ(settings.exportSkipPhoto, 1);
}

TEST_F(ConfigFileTest, WindowSizesAreKeptInTheUnusedBytesAndOlderFilesHaveNone) {
  // A file of an older copy of the program: the bytes after the options are zero.
  writeFile(record(1));
  loadSettings();
  int width = 0;
  int height = 0;
  EXPECT_FALSE(keptWindowSize(LayoutRecoveryWindow, &width, &height));
  EXPECT_FALSE(keptWindowSize(LayoutRescueReport, &width, &height));
  EXPECT_EQ(keptColumnWidth(0), 0);

  // Closing the window writes what changed; the options stay as they were.
  const int widths[LayoutColumnCount] = {301, 102, 60, 0, 5000, 64, 64, 64};
  ASSERT_EQ(rememberWindow(LayoutRecoveryWindow, 900, 700, widths, LayoutColumnCount), 0);
  std::vector<uint8_t> file = readFile();
  ASSERT_EQ(file.size(), 64u);
  EXPECT_EQ(file[23], 1);
  EXPECT_EQ(file[32], 2);
  size_t at = offsetof(Settings, recoveryWindowSize);
  // Width and height are 16-bit with the low byte first: 900 is 0x0384 and 700 is 0x02BC.
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + at, file.begin() + at + 4),
            (std::vector<uint8_t>{0x84, 0x03, 0xBC, 0x02}));
  // Nothing changed: nothing written.
  std::filesystem::remove(gConfigPath);
  // With the file deleted, a needless write would show as a new file.
  ASSERT_EQ(rememberWindow(LayoutRecoveryWindow, 900, 700, widths, LayoutColumnCount), 0);
  EXPECT_FALSE(std::filesystem::exists(gConfigPath));
  // No widths are passed, so the column widths stored before must survive this call, as the list
  // below checks.
  ASSERT_EQ(rememberWindow(LayoutRescueReport, 640, 480, nullptr, 0), 0);

  // Read at the next start, and kept when the options are saved.
  memset(&settings, 0, sizeof settings);
  loadSettings();
  ASSERT_TRUE(keptWindowSize(LayoutRecoveryWindow, &width, &height));
  EXPECT_EQ(width, 900);
  EXPECT_EQ(height, 700);
  ASSERT_TRUE(keptWindowSize(LayoutRescueReport, &width, &height));
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  // Widths in steps of 4 pixels, at least one step and at most 255.
  std::vector<int> kept;
  for (int column = 0; column < LayoutColumnCount; ++column)
    kept.push_back(keptColumnWidth(column));
  // 301 rounds to 75 steps, 300 pixels; 102 is 25.5 steps and rounds up to 26, 104 pixels. 0 is
  // raised to one step, and 5000 is cut to 255 steps, 1020 pixels.
  EXPECT_EQ(kept, (std::vector<int>{300, 104, 60, 4, 1020, 64, 64, 64}));
  ASSERT_EQ(saveOptions(-1, nullptr), 0);
  memset(&settings, 0, sizeof settings);
  loadSettings();
  EXPECT_TRUE(keptWindowSize(LayoutRecoveryWindow, &width, &height));
  EXPECT_EQ(keptColumnWidth(0), 300);
  EXPECT_EQ(settings.sortOrder, 1);
}

TEST_F(ConfigFileTest, UnwritableFileIsReportedWithMessage82) {
  // The folder "missing" is not created, so opening the file for writing fails.
  gConfigPath = folder() + "/missing/ravelin.conf";
  EXPECT_EQ(writeConfigFile(), -1);
  ASSERT_EQ(fake::boxes.size(), 1u);
  // rfind with position 0 matches only at the start, so any text after the message does not
  // matter.
  EXPECT_EQ(fake::boxes[0].text.rfind(gConfigPath + "\nError at opening a file for record.", 0),
            0u);
}

}  // namespace
