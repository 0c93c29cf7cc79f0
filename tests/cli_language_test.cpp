// Languages from the command line: --lang for one run, and the language saved by
// the options command.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "base/messages_builtin.h"
#include "tests/support/command.h"
#include "tests/support/drives.h"

namespace {

// Runs the ravelin command on small language files and compares what its messages command prints
// with the English golden table. The fixture gives each test its own folder and configuration
// path, so a language saved by one call is seen by the next call of the same test. Expected output
// is the golden table with single lines replaced, which also shows that entries absent from a
// language file stay English. The first tests use --lang for a single run; the last two save the
// language with the options command or check that it is refused.
const char Padding[] =
    "// Language file for the tests of the ravelin command's languages.\n"
    "// Every line that starts with two slashes is a comment.\n";

class CliLanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = makeTestFolder(std::string("cli.language.") + info->name());
    config_ = folder_ + "/ravelin.conf";
    english_ = readTextFile(std::string(GOLDEN_FOLDER) + "/messages_en.lng");
    // A fatal failure in SetUp keeps the test body from running, so no test compares against an
    // empty table.
    ASSERT_FALSE(english_.empty());
  }

  CommandResult ravelin(const std::string& arguments) {
    return runCommand(std::string(RAVELIN_BINARY) + " --config " + config_ + " " + arguments);
  }

  void write(const std::string& path, const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before a command reads it.
    std::ofstream(path, std::ios::binary) << text;
  }

  // The English table with some lines replaced.
  std::string englishWith(const std::map<int, std::string>& lines) {
    std::string text = english_;
    for (const auto& [index, line] : lines) {
      std::string head = std::to_string(index) + " \"";
      // The leading newline ties the match to a whole index: for 5 it looks for a line starting
      // with 5 and a quote, so 15 and 35 do not match. The index must be in the table below its
      // first line, since a failed search plus 1 wraps to 0 and the first line would be replaced.
      size_t start = text.rfind("\n" + head) + 1;
      size_t end = text.find('\n', start);
      // The newline at end is left in place, so replacements are given without one.
      text.replace(start, end - start, line);
    }
    return text;
  }

  std::string folder_, config_, english_;
};

TEST_F(CliLanguageTest, LangFilePrintsTheFilesTexts) {
  std::string path = folder_ + "/elsewhere/deutsch.lng";
  // A folder apart from the configuration's shows that a path is used as given; the stream in
  // write does not create folders.
  std::filesystem::create_directories(folder_ + "/elsewhere");
  write(path, std::string(Padding) + "5 \"Einstellungen\"\n35 \"Fehler\"\n");
  CommandResult result = ravelin("--lang " + path + " messages");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, englishWith({{5, "5 \"Einstellungen\""}, {35, "35 \"Fehler\""}}));
  EXPECT_EQ(result.err, "");
  // For this run only: nothing is saved.
  EXPECT_FALSE(std::filesystem::exists(config_));
  EXPECT_NE(ravelin("options").out.find("language=1\n"), std::string::npos);
}

TEST_F(CliLanguageTest, LangNameIsLookedUpBesideTheConfiguration) {
  write(folder_ + "/deutsch.lng", std::string(Padding) + "4 \"Kopieren\"\n");
  CommandResult result = ravelin("--lang deutsch.lng messages");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, englishWith({{4, "4 \"Kopieren\""}}));
}

TEST_F(CliLanguageTest, LangChoosesABuiltInTable) {
  CommandResult russian = ravelin("--lang ru messages");
  ASSERT_EQ(russian.status, 0);
  EXPECT_EQ(russian.out, ravelin("messages --lang ru").out);
  // Without this, the comparison above would also hold if both runs had ignored ru and printed
  // English.
  EXPECT_NE(russian.out, english_);
  EXPECT_EQ(ravelin("--lang en messages").out, english_);
}

TEST_F(CliLanguageTest, FaultyLinesAreReportedUnderTheGivenName) {
  std::string path = folder_ + "/faulty.lng";
  // The first index past the catalogue's last.
  std::string beyond = std::to_string(MessageCount) + " \"beyond\"";
  write(path, std::string(Padding) + beyond + "\n6 \"Ende\"\n");
  CommandResult result = ravelin("--lang " + path + " messages");
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(result.err,
            "Error\n  " + path + "\n  " + beyond + "\n  The incorrect identifier of a line.\n");
  EXPECT_EQ(result.out, englishWith({{6, "6 \"Ende\""}}));
}

TEST_F(CliLanguageTest, LangFileThatCannotBeReadFails) {
  CommandResult result = ravelin("--lang " + folder_ + "/missing.lng messages");
  EXPECT_EQ(result.status, 1);
  // An unreadable file ends the run without falling back to the English table.
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("missing.lng\n  Error at opening a file for reading."),
            std::string::npos)
      << result.err;
}

TEST_F(CliLanguageTest, OptionsSaveALanguageFileAndApplyIt) {
  write(folder_ + "/deutsch.lng", std::string(Padding) + "5 \"Einstellungen\"\n");
  CommandResult saved = ravelin("options language=2 languageFile=deutsch.lng");
  ASSERT_EQ(saved.status, 0) << saved.err;
  EXPECT_NE(saved.out.find("language=2\n"), std::string::npos);
  EXPECT_NE(saved.out.find("languageFile=deutsch.lng\n"), std::string::npos);
  // The record and the file's name with its NUL.
  std::string config = readTextFile(config_);
  // A record of 64 bytes, then 11 characters of deutsch.lng and the NUL, 76 bytes in all.
  ASSERT_EQ(config.size(), 64u + 12u);
  EXPECT_EQ(config.substr(64), std::string("deutsch.lng") + '\0');
  EXPECT_EQ(ravelin("messages").out, englishWith({{5, "5 \"Einstellungen\""}}));

  // Another option keeps the language file.
  ASSERT_EQ(ravelin("options sizeUnit=3").status, 0);
  EXPECT_EQ(readTextFile(config_).size(), 64u + 12u);

  CommandResult english = ravelin("options language=1");
  ASSERT_EQ(english.status, 0) << english.err;
  EXPECT_EQ(english.out.find("languageFile="), std::string::npos);
  // Going back to language 1 drops the stored name, so only the 64-byte record remains.
  EXPECT_EQ(readTextFile(config_).size(), 64u);
  EXPECT_EQ(ravelin("messages").out, english_);
}

TEST_F(CliLanguageTest, LanguageFileAssignmentsThatCannotBeSaved) {
  // The file exists, so the first two cases are refused for the missing half of the pair and not
  // for a missing file.
  write(folder_ + "/deutsch.lng", std::string(Padding) + "5 \"Einstellungen\"\n");
  struct Case {
    const char* arguments;
    const char* message;
  } cases[] = {
      {"options languageFile=deutsch.lng", "ravelin: languageFile is used with language=2\n"},
      {"options language=2", "ravelin: language=2 needs languageFile=NAME\n"},
      {"options language=2 languageFile=francais.lng",
       "ravelin: no language file 'francais.lng' in the language folders\n"},
      {"options language=2 languageFile=../deutsch.lng",
       "ravelin: no language file '../deutsch.lng' in the language folders\n"},
  };
  for (const Case& c : cases) {
    CommandResult result = ravelin(c.arguments);
    EXPECT_EQ(result.status, 2) << c.arguments;
    EXPECT_EQ(result.err, c.message) << c.arguments;
    // All cases share one configuration path, so a refused assignment must leave no file that the
    // next case would start from.
    EXPECT_FALSE(std::filesystem::exists(config_)) << c.arguments;
  }
}

}  // namespace
