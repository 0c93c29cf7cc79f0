// Language files: parsing, refusals and the fallback to the locale default.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/messages.h"
#include "platform/system.h"
#include "settings/languages.h"
#include "settings/settings.h"
#include "tests/support/engine_test.h"

namespace {

// The hook in sys.languageFolder is a plain function pointer and can capture nothing, so the
// fixture hands it the folder through this global. SetUp sets it anew for each test.
std::string gFolder;

// Index 0 gives the test folder; any other index returns -1 and leaves out untouched.
int testLanguageFolder(int index, char* out, size_t size) {
  if (index != 0) return -1;
  snprintf(out, size, "%s", gFolder.c_str());
  return 0;
}

bool englishLocale() {
  return false;
}
bool russianLocale() {
  return true;
}

// Comment lines that bring a file over the 120-byte minimum.
const char Padding[] =
    "// Language file for the tests of the language loader.\n"
    "// Every line that starts with two slashes is a comment.\n";

class LanguagesTest : public EngineTest {
 protected:
  // The order matters: the base class prepares the folder and the system table first, then the
  // hooks go in. initLocaleDefault() comes last because its choice follows localeIsRussian, so a
  // test that swaps that hook has to call it again.
  void SetUp() override {
    EngineTest::SetUp();
    gFolder = folder();
    sys.languageFolder = testLanguageFolder;
    sys.localeIsRussian = englishLocale;
    initLocaleDefault();
  }

  // Binary mode keeps "\n", "\r\n" and NUL bytes as given, which the tests of exact sizes and line
  // ends rely on. The stream closes on return, so the file is complete before a load.
  static void write(const std::string& name, const std::string& content) {
    std::ofstream out(gFolder + "/" + name, std::ios::binary);
    out << content;
  }

  static int load(const std::string& name) {
    // The value 2 goes with a file name in languageFile. After a fallback the tests expect 1 and
    // an empty name instead.
    settings.language = 2;
    snprintf(languageFile, sizeof languageFile, "%s", name.c_str());
    return loadLanguageFile();
  }
};

TEST_F(LanguagesTest, SingleEntryOverridesOnlyItsIndex) {
  write("one.lng", std::string(Padding) + "5 \"Einstellungen\"\n");
  ASSERT_EQ(load("one.lng"), 0);
  EXPECT_EQ(currentCatalogue(), CatalogueLoaded);
  EXPECT_STREQ(messageText(MsgOptions), "Einstellungen");
  EXPECT_STREQ(messageText(MsgCopy), "Copy");
  EXPECT_TRUE(fake::boxes.empty());
}

TEST_F(LanguagesTest, UnsetEntriesKeepTheRussianLocaleDefault) {
  sys.localeIsRussian = russianLocale;
  initLocaleDefault();
  write("one.lng", std::string(Padding) + "5 \"Einstellungen\"\n");
  ASSERT_EQ(load("one.lng"), 0);
  // Entry 4 is not in the file, so its text shows which built-in table lies underneath: the
  // Russian one here.
  EXPECT_STREQ(messageText(MsgCopy), builtinTable(true)[4].text);
}

TEST_F(LanguagesTest, LinesAreReadAsTheyStand) {
  const std::string last = std::to_string(MessageCount - 1);
  const std::string beyond = std::to_string(MessageCount);
  // MessageCount - 1 is the highest index taken and MessageCount the first one refused, so this
  // pair of lines pins the upper bound.
  write("lines.lng", std::string(Padding) + last + " \"last\"\n" + beyond +
                         " \"beyond\"\n"
                         "12 \"say \"hello\" twice\"\n"
                         "\"no number\"\n"
                         "7.9 \"cut toward zero\"\r\n"
                         "\r\n"
                         "nan \"not a number\"\n"
                         "1e999 \"huge\"\n"
                         "30 \"\"\n");
  // Three lines below are refused, yet the load returns 0: a faulty line is told and skipped
  // without failing the file.
  ASSERT_EQ(load("lines.lng"), 0);
  EXPECT_STREQ(messageText(MessageCount - 1), "last");
  // The text runs from the first quote of the line to the last one, so the quotes around hello
  // stay in it.
  EXPECT_STREQ(messageText(MsgUnexpectedEndOfChain), "say \"hello\" twice");
  // "nan" is no decimal number: its line counts as index 0, after the other one.
  EXPECT_STREQ(messageText(MsgAlreadyRunning), "not a number");
  // 7.9 is cut to index 7. The "\r" of that line stands after the closing quote and so does not
  // get into the text.
  EXPECT_STREQ(messageText(MsgFontFailed), "cut toward zero");
  // An empty pair of quotes is a valid entry: it replaces the built-in text with an empty one.
  EXPECT_STREQ(messageText(MsgTooDeep), "");
  ASSERT_EQ(fake::boxes.size(), 3u);
  EXPECT_EQ(fake::boxes[0].text,
            "lines.lng\n" + beyond + " \"beyond\"\nThe incorrect identifier of a line.");
  // Lines end at "\n" alone, so the blank "\r\n" line still holds a "\r". It is not skipped as
  // empty but told as a line without quoted text.
  EXPECT_EQ(fake::boxes[1].text,
            "lines.lng\n\r\nThe text limited by double inverted commas is not found.");
  EXPECT_EQ(fake::boxes[2].text, "lines.lng\n1e999 \"huge\"\nThe incorrect identifier of a line.");
}

TEST_F(LanguagesTest, IndexIsADecimalNumberOnly) {
  write("forms.lng", std::string(Padding) +
                         "0x06 \"hexadecimal is index 0\"\n"
                         "2.3e1 \"twenty-three\"\n"
                         " \t+7 \"plus\"\n"
                         "8. \"point\"\n"
                         ".95e1 \"nine\"\n"
                         "-0.5 \"zero\"\n"
                         "-1 \"minus one\"\n" +
                         std::to_string(MessageCount - 1) + "0e-1 \"last\"\n");
  // The fraction is dropped after the exponent is applied: 2.3e1 is 23, .95e1 is 9.5 and gives 9,
  // and -0.5 gives 0, while -1 is refused. The last line appends "0e-1" to the highest index,
  // which multiplies by ten and divides again.
  ASSERT_EQ(load("forms.lng"), 0);
  // Reading 0x06 stops at the x and yields 0, so entry 6 keeps its built-in text.
  EXPECT_STREQ(messageText(MsgQuit), builtinTable(false)[6].text);
  EXPECT_STREQ(messageText(MsgUnexpectedFatStart), "twenty-three");
  EXPECT_STREQ(messageText(MsgFontFailed), "plus");
  EXPECT_STREQ(messageText(MsgConfirmAbort), "point");
  EXPECT_STREQ(messageText(MsgSectorReadError), "nine");
  EXPECT_STREQ(messageText(MsgAlreadyRunning), "zero");
  EXPECT_STREQ(messageText(MessageCount - 1), "last");
  EXPECT_EQ(
      fake::boxTexts(),
      std::vector<std::string>{"forms.lng\n-1 \"minus one\"\nThe incorrect identifier of a line."});
  // Before the line of "-0.5", index 0 had the hexadecimal line's text.
  write("hex.lng", std::string(Padding) + "0x06 \"hexadecimal is index 0\"\n");
  ASSERT_EQ(load("hex.lng"), 0);
  EXPECT_STREQ(messageText(MsgAlreadyRunning), "hexadecimal is index 0");
  EXPECT_STREQ(messageText(MsgQuit), builtinTable(false)[6].text);
}

TEST_F(LanguagesTest, FileOf119BytesIsRefusedBeforeTheOldOneIsReleased) {
  write("good.lng", std::string(Padding) + "5 \"Einstellungen\"\n");
  ASSERT_EQ(load("good.lng"), 0);
  // One byte under the minimum of 120, so the size alone decides.
  write("small.lng", std::string(119, '/'));
  EXPECT_EQ(load("small.lng"), -1);
  EXPECT_NE(fake::boxes.back().text.find("The file has too small size"), std::string::npos);
  EXPECT_STREQ(messageText(MsgOptions), "Einstellungen");
}

TEST_F(LanguagesTest, FailingFileFallsBackToTheLocaleDefault) {
  write("good.lng", std::string(Padding) + "5 \"Einstellungen\"\n35 \"Fehler\"\n");
  // Entry 35 is the caption of error boxes, which is how the test tells in which language the next
  // failure is reported.
  ASSERT_EQ(load("good.lng"), 0);
  settings.language = 2;
  snprintf(languageFile, sizeof languageFile, "%s", "missing.lng");
  applyLanguage();
  ASSERT_EQ(fake::boxes.size(), 1u);
  // The read error is told in the language that was current.
  EXPECT_EQ(fake::boxes[0].caption, "Fehler");
  EXPECT_EQ(currentCatalogue(), CatalogueEnglish);
  EXPECT_EQ(settings.language, 1);
  EXPECT_STREQ(languageFile, "");
  EXPECT_STREQ(messageText(MsgOptions), "Options");
}

TEST_F(LanguagesTest, RowsListTheBuiltInLanguagesThenTheFiles) {
  write("deutsch.lng", std::string(Padding));
  write("notes.txt", std::string(Padding));
  std::vector<std::string> rows = languageRows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1], "English");
  EXPECT_EQ(rows[2], "deutsch.lng");
  settings.language = 2;
  snprintf(languageFile, sizeof languageFile, "%s", "DEUTSCH.lng");
  // The name matches its row although the case differs: "DEUTSCH.lng" finds "deutsch.lng" at index
  // 2, after the two built-in languages.
  EXPECT_EQ(currentLanguageRow(rows), 2);
  snprintf(languageFile, sizeof languageFile, "%s", "francais.lng");
  EXPECT_EQ(currentLanguageRow(rows), -1);
  EXPECT_EQ(fake::boxes.back().text, "Unknown error of work with the list.\n(code -44)");
}

TEST_F(LanguagesTest, OnlyFilesWhoseExtensionIsLngAreLanguages) {
  for (const char* name : {"deutsch.lng", "draft.lngx", "copy.lng.bak", "lng", "old.lng~"})
    write(name, std::string(Padding));
  // A folder with a fitting name must not be listed either.
  std::filesystem::create_directory(gFolder + "/folder.lng");
  std::vector<std::string> rows = languageRows();
  // The first two rows are the built-in languages; what follows them has to be the one real
  // language file.
  EXPECT_EQ(std::vector<std::string>(rows.begin() + 2, rows.end()),
            std::vector<std::string>{"deutsch.lng"});
}

TEST_F(LanguagesTest, LaterEntriesWinAndParsingEndsAtANul) {
  // The NUL is appended as a single char, because inside a string literal it would end the text
  // there and the line for entry 9 would never reach the file.
  write("more.lng", std::string(Padding) + "5 \"first\"\n" + "  6 \"leading blanks\"\n" +
                        "5 \"second\"\n" + "7 \"one quote\n" + "8 \"before the NUL\"\n" + '\0' +
                        "9 \"after the NUL\"\n");
  ASSERT_EQ(load("more.lng"), 0);
  EXPECT_STREQ(messageText(MsgOptions), "second");
  EXPECT_STREQ(messageText(MsgQuit), "leading blanks");
  EXPECT_STREQ(messageText(MsgConfirmAbort), "before the NUL");
  EXPECT_STREQ(messageText(MsgSectorReadError), builtinTable(false)[9].text);
  // The line for entry 7 has a single quote, so it is refused and the entry keeps its built-in
  // text.
  EXPECT_STREQ(messageText(MsgFontFailed), builtinTable(false)[7].text);
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(fake::boxes[0].text,
            "more.lng\n7 \"one quote\nThe text limited by double inverted commas is not found.");
}

TEST_F(LanguagesTest, FaultyLinesAreToldInTheTableBeingRebuilt) {
  // With a built-in table current, the file's own texts do not count yet.
  write("old.lng", std::string(Padding) + "89 \"Alte Kennung.\"\n270 \"x\"\n");
  ASSERT_EQ(load("old.lng"), 0);
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(fake::boxes[0].text, "old.lng\n270 \"x\"\nThe incorrect identifier of a line.");
  // With a file current, its table is reset to the locale default and takes the new
  // file's lines one by one.
  write("new.lng", std::string(Padding) +
                       "300 \"early\"\n89 \"Neue Kennung.\"\n35 \"Fehler\"\n301 \"late\"\n");
  ASSERT_EQ(load("new.lng"), 0);
  // The boxes are not cleared between the loads: one from old.lng and two from new.lng.
  ASSERT_EQ(fake::boxes.size(), 3u);
  EXPECT_EQ(fake::boxes[1].caption, "Error");
  // The English wording shows that "Alte Kennung." was already gone when the first line of new.lng
  // was read.
  EXPECT_EQ(fake::boxes[1].text, "new.lng\n300 \"early\"\nThe incorrect identifier of a line.");
  EXPECT_EQ(fake::boxes[2].caption, "Fehler");
  EXPECT_EQ(fake::boxes[2].text, "new.lng\n301 \"late\"\nNeue Kennung.");
}

int failSize(OsHandle, uint64_t*) {
  return -1;
}
int failRead(OsHandle, void*, uint32_t, uint32_t*) {
  return -1;
}
// Reads one byte less than asked, through the system's own read.
int (*gRealRead)(OsHandle, void*, uint32_t, uint32_t*) = nullptr;
// The read reports success and done carries the smaller count, so the loader can notice the
// failure by comparing counts alone. size must be at least 1, or size - 1 wraps around.
int shortRead(OsHandle file, void* buffer, uint32_t size, uint32_t* done) {
  return gRealRead(file, buffer, size - 1, done);
}
void* noPages(uint64_t) {
  return nullptr;
}

TEST_F(LanguagesTest, FileThatCannotBeReadIsToldInTheCurrentLanguageThenFallsBack) {
  struct Case {
    const char* what;
    void (*breakIt)();
    const char* message;
  } cases[] = {
      {"size", [] { sys.fileSize = failSize; }, "Dateigroesse unbekannt."},
      {"read", [] { sys.readFile = failRead; }, "Lesefehler."},
      {"short read", [] { sys.readFile = shortRead; }, "Lesefehler."},
      {"memory", [] { sys.allocPages = noPages; }, "Kein Speicher."},
  };
  // Entries 85, 87 and 39 are the messages of the cases above, and 35 is the caption. Having them
  // in the first file proves that its table is still in use when the second one fails.
  write("first.lng", std::string(Padding) + "35 \"Fehler\"\n85 \"Dateigroesse unbekannt.\"\n" +
                         "87 \"Lesefehler.\"\n39 \"Kein Speicher.\"\n");
  write("second.lng", std::string(Padding) + "5 \"Einstellungen\"\n");
  // One assignment from this copy undoes whichever hook a case has replaced. gRealRead is taken
  // from it before any case runs, so shortRead reaches the real read and not itself.
  const System working = sys;
  gRealRead = working.readFile;
  for (const Case& c : cases) {
    sys = working;
    fake::boxes.clear();
    // Each round has to load the first file again, since the fallback of the round before left
    // English current and settings.language at 1.
    ASSERT_EQ(load("first.lng"), 0) << c.what;
    snprintf(languageFile, sizeof languageFile, "%s", "second.lng");
    c.breakIt();
    applyLanguage();
    // The working table is put back before the checks, so a failing ASSERT cannot leave a broken
    // hook behind.
    sys = working;
    ASSERT_EQ(fake::boxes.size(), 1u) << c.what;
    EXPECT_EQ(fake::boxes[0].caption, "Fehler") << c.what;
    EXPECT_NE(fake::boxes[0].text.find(c.message), std::string::npos) << c.what;
    EXPECT_EQ(currentCatalogue(), CatalogueEnglish) << c.what;
    EXPECT_EQ(settings.language, 1) << c.what;
    EXPECT_STREQ(languageFile, "") << c.what;
  }
}

TEST_F(LanguagesTest, BuiltInTablesReadBackUnchangedFromALanguageFile) {
  for (bool russian : {false, true}) {
    // The locale default is the other language, so every text has to come from the file.
    sys.localeIsRussian = russian ? englishLocale : russianLocale;
    initLocaleDefault();
    // languageFileText() writes out the current catalogue, so the table under test is selected
    // before the file is made.
    selectCatalogue(russian ? CatalogueRussian : CatalogueEnglish);
    write("table.lng", languageFileText());
    ASSERT_EQ(load("table.lng"), 0);
    // Each text as the PC's code page holds it (whole where the code page has its
    // letters, as Russian in 1251 and English in any).
    const MessageEntry* table = builtinTable(russian);
    for (int i = 0; i < MessageCount; ++i) {
      std::string stored = sys.toTextFile(table[i].text);
      EXPECT_EQ(messageText(i), sys.fromTextFile(stored.data(), stored.size()))
          << (russian ? "Russian " : "English ") << i;
    }
    // No box means that every written line was accepted, including those whose texts contain
    // quotes or are empty.
    EXPECT_TRUE(fake::boxes.empty());
  }
}

}  // namespace
