// Message boxes and the memory helpers.
#include <gtest/gtest.h>

#include <cstring>

#include "base/boxes.h"
#include "base/memory.h"
#include "base/messages.h"
#include "platform/system.h"
#include "tests/support/engine_test.h"

namespace {

class BoxesTest : public EngineTest {};

uint32_t gCode = 0;
uint32_t fixedError() {
  return gCode;
}
// Gives the same text for any code, so the tests depend only on how the box lays it out.
void fixedText(uint32_t, char* out, size_t size) {
  snprintf(out, size, "%s",
           "The request could not be performed because of an I/O device error on the disk.");
}

TEST_F(BoxesTest, ErrorJoinsLinesAndGoesToTheTrace) {
  EXPECT_EQ(showError("first", "second", "third"), -1);
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(fake::boxes[0].kind, BoxError);
  EXPECT_EQ(fake::boxes[0].caption, "Error");
  EXPECT_EQ(fake::boxes[0].text, "first\nsecond\nthird");
  EXPECT_TRUE(traced("first\nsecond\nthird"));
}

TEST_F(BoxesTest, SystemErrorAddsTheSystemTextBrokenAtBlanks) {
  sys.lastError = fixedError;
  sys.errorText = fixedText;
  EXPECT_EQ(showSystemError("D:\\film.vro", messageText(MsgOpenForWriteError)), -1);
  ASSERT_EQ(fake::boxes.size(), 1u);
  // The first 40 characters end inside "because", so the break waits for the blank after it, at
  // 42. The 35 characters left have no blank that far along and stay on one line.
  EXPECT_EQ(fake::boxes[0].text,
            "D:\\film.vro\nError at opening a file for record.\n\nThe system message:\n"
            "The request could not be performed because\nof an I/O device error on the disk.");
  EXPECT_TRUE(traced("D:\\film.vro\nError at opening a file for record."));
}

TEST_F(BoxesTest, SystemErrorCodeIsNotTraced) {
  sys.errorText = fixedText;
  showSystemErrorCode(messageText(MsgSectorReadError), 23);
  ASSERT_EQ(fake::boxes.size(), 1u);
  // 49 is the length of the expected lead: 27 characters and two line ends, then 19 characters and
  // one line end. The system text behind it is not compared here.
  EXPECT_EQ(fake::boxes[0].text.substr(0, 49),
            "Error at reading of sector.\n\nThe system message:\n");
  EXPECT_TRUE(traceLines().empty());
}

struct WrapCase {
  const char* text;
  const char* wrapped;
};

class WrapTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapTest, BreaksAtBlanksIntoLinesOfAtLeastFortyCharacters) {
  // wrapSystemText changes its argument in place, so the constant text of the case is copied
  // first.
  char text[256];
  snprintf(text, sizeof text, "%s", GetParam().text);
  wrapSystemText(text);
  EXPECT_STREQ(text, GetParam().wrapped);
}

// The cases lie around the limit of 40. The 42-character sentence stays whole because its last
// blank is at index 31; 40 digits put a blank exactly at index 40, where it becomes a line end; 50
// digits offer no blank at all.
INSTANTIATE_TEST_SUITE_P(
    Texts, WrapTest,
    ::testing::Values(WrapCase{"Access is denied.", "Access is denied."},
                      WrapCase{"The system cannot find the file specified.",
                               "The system cannot find the file specified."},
                      WrapCase{"0123456789012345678901234567890123456789 abc def",
                               "0123456789012345678901234567890123456789\nabc def"},
                      WrapCase{"01234567890123456789012345678901234567890123456789",
                               "01234567890123456789012345678901234567890123456789"}));

// A line end takes the place of a blank, so the length stays the same and the string's own buffer
// can be passed.
TEST(Wrap, LongTextBreaksRepeatedlyAtTheFirstBlankPastEachLine) {
  std::string text = std::string(45, 'A') + " " + std::string(50, 'B') + " " + std::string(45, 'C');
  wrapSystemText(text.data());
  EXPECT_EQ(text, std::string(45, 'A') + "\n" + std::string(50, 'B') + "\n" + std::string(45, 'C'));
}

TEST_F(BoxesTest, QuestionOfThreeTextsHasAnEmptyLineBeforeTheLast) {
  fake::answers = {AnswerYes};
  EXPECT_EQ(askYesNo("Title", "first", "second"), AnswerYes);
  EXPECT_EQ(fake::boxes[0].kind, BoxQuestion);
  EXPECT_EQ(fake::boxes[0].caption, "Attention!");
  EXPECT_EQ(fake::boxes[0].text, "Title\nfirst\n\nsecond");
  EXPECT_TRUE(traceLines().empty());
}

TEST_F(BoxesTest, QuestionClosedOtherwiseThanYesIsNo) {
  // 0 is neither Yes nor No, as when a box is closed without a button.
  fake::answers = {0};
  EXPECT_EQ(askYesNo("Continue?"), AnswerNo);
  // With no view nobody can be asked, and the result must still be No, so that a caller acting
  // only on Yes does nothing.
  setBoxesView(nullptr);
  EXPECT_EQ(askYesNo("Continue?"), AnswerNo);
}

TEST_F(BoxesTest, WarningOfTwoLines) {
  showWarning(messageText(MsgCatalogueWritten), "/tmp/hdd_lg.txt");
  EXPECT_EQ(fake::boxes[0].kind, BoxWarning);
  EXPECT_EQ(fake::boxes[0].text,
            "Catalogue of disk LG is written down in a file:\n/tmp/hdd_lg.txt");
}

TEST_F(BoxesTest, PagesOfZeroBytesAreRefused) {
  EXPECT_EQ(allocPages(0), nullptr);
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(fake::boxes[0].text, "Attempt to receive memory of zero length.");
}

TEST_F(BoxesTest, PagesAreZeroFilledAndFreedOnce) {
  // One byte more than three times 4096, so that the size is not a whole number of 4096-byte
  // pages.
  auto* block = static_cast<uint8_t*>(allocPages(3 * 4096 + 1));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 3 * 4096 + 1; ++i)
    ASSERT_EQ(block[i], 0);
  // freePages sets the caller's pointer to null, which makes the second call below harmless: it
  // finds null and shows no box.
  freePages(block);
  EXPECT_EQ(block, nullptr);
  freePages(block);
  EXPECT_TRUE(fake::boxes.empty());
}

TEST_F(BoxesTest, PagesTheSystemCannotGiveShowMessage39) {
  // 2 to the power of 50 bytes is a pebibyte, a request the system is expected to turn down.
  EXPECT_EQ(allocPages(uint64_t{1} << 50), nullptr);
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(fake::boxes[0].text.substr(0, 33), "There is no free memory for work.");
}

}  // namespace
