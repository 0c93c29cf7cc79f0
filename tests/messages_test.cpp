// The message catalogue: both built-in tables, the locale default, shared texts.
#include <gtest/gtest.h>

#include <cstring>

#include "base/messages.h"
#include "base/messages_builtin.h"
#include "platform/system.h"
#include "tests/support/engine_test.h"

namespace {

// Checks the texts that messageText gives from the current catalogue, which is set either by
// selectCatalogue or by initLocaleDefault after it asks sys.localeIsRussian. A test therefore sets
// the hook or the catalogue before it reads a text. The built-in tables are also walked row by
// row, because a message's number must match its row.
class MessagesTest : public EngineTest {};

// Put into sys.localeIsRussian, it fixes the answer whatever locale the tests run under.
bool russianLocale() {
  return true;
}
bool otherLocale() {
  return false;
}

TEST_F(MessagesTest, EnglishTextsAsTheProgramShowsThem) {
  selectCatalogue(CatalogueEnglish);
  EXPECT_STREQ(messageText(MsgAlreadyRunning), "The program is already started.");
  EXPECT_STREQ(messageText(MsgDiskNotFound), "Hard disk from recorder LG not found.");
  // The two blanks before "folders" belong to the expected text.
  EXPECT_STREQ(messageText(MsgPleaseWait3), "of a tree of  folders and files.");
  EXPECT_STREQ(messageText(MsgOverwrite), "Overwrite");
  EXPECT_STREQ(messageText(MsgSendDump2),
               "information (the program dump_ravelin) and send its author on e-mail: "
               "dumps@ravelin.invalid");
}

// The names count the catalogue's messages: a message added to the tables gets its name,
// and no name points past them or at a row that either table left out.
TEST_F(MessagesTest, EveryMessageHasANameAndBothTablesATextForIt) {
  EXPECT_EQ(MessageIdCount, MessageCount);
  for (int i = 0; i < MessageCount; ++i) {
    // An array element without an initializer is a null pointer, which is how a missing row shows
    // here.
    EXPECT_NE(englishTexts[i], nullptr) << i;
    EXPECT_NE(russianTexts[i], nullptr) << i;
  }
  selectCatalogue(CatalogueEnglish);
  EXPECT_STREQ(messageText(MsgRecoveryLive), "live");
}

TEST_F(MessagesTest, SharedAndEmptyEntriesInBothTables) {
  for (bool russian : {false, true}) {
    const MessageEntry* table = builtinTable(russian);
    // This compares pointers, not characters: both rows must share one string, and two equal
    // copies could fail.
    EXPECT_EQ(table[13].text, table[28].text);
    EXPECT_EQ(table[52].text, table[55].text);
    EXPECT_STREQ(table[27].text, "");
    EXPECT_STREQ(table[34].text, "");
    for (int i = 0; i < MessageCount; ++i) {
      EXPECT_EQ(table[i].index, i);
      // Rows 27 and 34 alone may be empty; an empty text in another row fails.
      if (i != 27 && i != 34) {
        EXPECT_GT(strlen(table[i].text), 0u) << i;
      }
    }
  }
}

TEST_F(MessagesTest, RussianRowsOfTheBuiltInTable) {
  selectCatalogue(CatalogueRussian);
  // The std::string makes this a comparison of contents; two plain pointers would be compared by
  // address.
  EXPECT_EQ(messageText(MsgStartAnotherCopy),
            std::string("Вы настаивайте на запуске еще одной копии?"));
  EXPECT_EQ(
      messageText(MsgServiceInfoUnknown),
      std::string("Найден жесткий диск только частично похожий на то, что он из рекордера LG."));
  EXPECT_EQ(messageText(MsgFat32Limit), std::string("максимальный размер файла в которой 4ГБ - 2"));
  EXPECT_EQ(messageText(MsgCancel), std::string("Закрыть"));
}

TEST_F(MessagesTest, RussianLocaleStartsInRussian) {
  // The hook must be in place before initLocaleDefault, which takes the default from it.
  sys.localeIsRussian = russianLocale;
  initLocaleDefault();
  EXPECT_TRUE(localeDefaultIsRussian());
  EXPECT_EQ(messageText(MsgCopy), std::string("Копировать"));
  EXPECT_EQ(messageText(MsgOptions), std::string("Настройка"));
  EXPECT_EQ(messageText(MsgQuit), std::string("Выход"));
}

TEST_F(MessagesTest, OtherLocalesStartInEnglish) {
  sys.localeIsRussian = otherLocale;
  initLocaleDefault();
  EXPECT_FALSE(localeDefaultIsRussian());
  EXPECT_STREQ(messageText(MsgCopy), "Copy");
  EXPECT_STREQ(messageText(MsgOptions), "Options");
  EXPECT_STREQ(messageText(MsgQuit), "Quit");
}

TEST_F(MessagesTest, LoadedTableStartsFromTheLocaleDefault) {
  sys.localeIsRussian = russianLocale;
  initLocaleDefault();
  // The copy takes the locale default as it stands, so the default is set first and the loaded
  // table selected last.
  copyDefaultToLoaded();
  selectCatalogue(CatalogueLoaded);
  EXPECT_EQ(messageText(MsgQuit), std::string("Выход"));
  EXPECT_EQ(loadedTable()[6].index, 6);
}

}  // namespace
