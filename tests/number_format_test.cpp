// The column formatters: sizes grouped in threes, dates, times and durations the
// system refuses, and writing at character columns.
#include <gtest/gtest.h>

#include <cstring>

#include "base/text.h"
#include "catalogue/item_text.h"
#include "platform/system.h"
#include "settings/settings.h"
#include "tests/support/engine_test.h"

namespace {

// Checks the functions that turn sizes, dates, times and durations into column texts, mostly by
// tables of inputs and exact results. Where the look of a text belongs to the system's regional
// settings, the expected text is asked from the system itself, so the tests hold under any
// settings. Where the system refuses a value, the expected text is fixed, as the program then
// writes plain numbers. The common rule is that a figure too wide for its column widens it and is
// not cut.
class NumberFormatTest : public EngineTest {};

// Only the time of day matters; the date is a fixed valid one, so that the system accepts the
// structure.
std::string systemTime(uint16_t hour, uint16_t minute, uint16_t second) {
  LocalTime time;
  time.year = 2000;
  time.month = 1;
  time.day = 1;
  time.dayOfWeek = 1;
  time.hour = hour;
  time.minute = minute;
  time.second = second;
  char text[256];
  EXPECT_EQ(sys.formatTime24(time, text, sizeof text), 0);
  return text;
}

// The weekday is a fixed 1 and is not worked out from the date.
std::string systemDate(uint16_t year, uint16_t month, uint16_t day) {
  LocalTime time;
  time.year = year;
  time.month = month;
  time.day = day;
  time.dayOfWeek = 1;
  char text[256];
  EXPECT_EQ(sys.formatShortDate(time, text, sizeof text), 0);
  return text;
}

// The width is that of the result with its blanks. Leading blanks of the input do not count:
// "1000" after eight blanks, 12 characters in all, comes out 15 wide.
TEST_F(NumberFormatTest, GroupThousands) {
  struct {
    const char* digits;
    int width;
    const char* expected;
  } const cases[] = {
      {"  1234567890", 15, "  1 234 567 890"},
      {"        1000", 15, "          1 000"},
      {"         999", 15, "            999"},
      // Figures wider than the field widen it, whole.
      {"1234567890123", 15, "1 234 567 890 123"},
      {"2147482599424", 15, "2 147 482 599 424"},
      {"12", 1, "12"},
      {"12", 0, "12"},
  };
  for (const auto& c : cases)
    EXPECT_STREQ(groupThousands(c.digits, c.width), c.expected) << c.digits;
  // This form pads to 22 characters; the largest value takes 20 digits and 6 blanks, 26 in all.
  EXPECT_STREQ(groupThousands64(5000000000ull), "         5 000 000 000");
  EXPECT_STREQ(groupThousands64(0), "                     0");
  // Exact to the last digit, however large.
  EXPECT_STREQ(groupThousands64(UINT64_MAX), "18 446 744 073 709 551 615");
  // This is 2 to the power 53 plus 1, the first whole number a double cannot hold, so a way
  // through floating point would show here.
  EXPECT_STREQ(groupThousands64(9007199254740993ull), " 9 007 199 254 740 993");
  // A width beyond the buffer is held to it.
  EXPECT_EQ(strlen(groupThousands("1", 100000)), 127u);
}

// The width covers the sign, the blanks, the point and the decimals: "1 205 632.7" is 11
// characters and gets one blank for a width of 12. Input without a point, such as "5", is padded
// as it stands and gets no decimals.
TEST_F(NumberFormatTest, GroupThousandsFraction) {
  struct {
    const char* digits;
    int width;
    int decimals;
    const char* expected;
  } const cases[] = {
      {"  1205632.7", 12, 1, " 1 205 632.7"},
      {"  1177.38", 9, 2, " 1 177.38"},
      {"  1.150", 6, 3, " 1.150"},
      {"114.978", 6, 3, "114.978"},  // more integer digits than the field holds: wider
      {"123456789.50", 9, 2, "123 456 789.50"},
      {"-123.5", 8, 1, "  -123.5"},  // the sign stays next to its digits
      {"-1234.5", 9, 1, " -1 234.5"},
      {"1234", 6, 0, " 1 234"},
      {"5", 4, 3, "   5"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(groupThousandsFraction(c.digits, c.width, c.decimals), c.expected) << c.digits;
  }
  EXPECT_TRUE(fake::boxes.empty());

  // A width or a figure that is too long is refused with an empty text and a box, so the two calls
  // leave two boxes.
  EXPECT_STREQ(groupThousandsFraction("1.5", 99, 1), "");
  std::string eighty(80, '9');
  EXPECT_STREQ(groupThousandsFraction(eighty.c_str(), 10, 0), "");
  ASSERT_EQ(fake::boxes.size(), 2u);
  EXPECT_EQ(fake::boxes[0].text, "Char_Dig");
  EXPECT_EQ(fake::boxes[1].text, "Char_Dig");
}

// A field of a dialog holds so many digits: a larger byte count is shown in the
// smallest unit it fits in, with that unit, never cut.
TEST_F(NumberFormatTest, ByteFiguresForFieldsOfSetDigits) {
  // The limit counts digits, not the blanks between them. 1000000000000000 has 16 digits, so for
  // 15 it is divided by 1024 and gives 976562500000 Kb. The largest value still has 17 digits in
  // Kb and is therefore shown in Mb.
  struct {
    uint64_t bytes;
    int digits;
    const char* figure;
    const char* unit;
  } const cases[] = {
      {0, 15, "0", nullptr},
      {999999999999999ull, 15, "999 999 999 999 999", nullptr},
      {1000000000000000ull, 15, "976 562 500 000", "Kb"},
      {UINT64_MAX, 15, "17 592 186 044 416", "Mb"},  // to the nearest Mb
      {UINT64_MAX, 8, "16 777 216", "Tb"},
      {2147482599424ull, 12, "2 097 150 976", "Kb"},
  };
  for (const auto& c : cases) {
    char figure[64];
    const char* unit = byteFigure(c.bytes, c.digits, figure, sizeof figure);
    EXPECT_STREQ(figure, c.figure) << c.bytes;
    // A null unit means that the figure is in plain bytes; it is compared as an empty text.
    EXPECT_STREQ(unit ? unit : "", c.unit ? c.unit : "") << c.bytes;
  }
}

// The units 0 to 3 give bytes, Kb, Mb and Gb with 0, 1, 2 and 3 decimals. For plain bytes the unit
// is an empty text here, not null as from byteFigure.
TEST_F(NumberFormatTest, SizeTexts) {
  struct {
    uint8_t unit;
    uint64_t bytes;
    const char* number;
    const char* unitText;
  } const cases[] = {
      {0, 1234567890, "  1 234 567 890", ""},
      {1, 1234567890, " 1 205 632.7", "Kb"},
      {2, 1234567890, " 1 177.38", "Mb"},
      {3, 1234567890, " 1.150", "Gb"},
      {3, 123456789012ull, "114.978", "Gb"},
      {0, 0, "              0", ""},
      // Longer than the column: whole and exact, pushing what follows.
      {0, UINT64_MAX, "18 446 744 073 709 551 615", ""},
      {0, 2147482599424ull, "2 147 482 599 424", ""},
  };
  for (const auto& c : cases) {
    settings.sizeUnit = c.unit;
    char number[64];
    const char* unit = nullptr;
    sizeText(c.bytes, number, sizeof number, &unit);
    EXPECT_STREQ(number, c.number) << c.bytes;
    EXPECT_STREQ(unit, c.unitText);
  }
}

// Below a day the system's own time format is used; from 86400 seconds on the hours simply go on
// counting. 90061 is 25 * 3600 + 61, so 25:01:01.
TEST_F(NumberFormatTest, Durations) {
  struct {
    uint32_t seconds;
    std::string expected;
  } const cases[] = {
      {0, systemTime(0, 0, 0)},      {3725, systemTime(1, 2, 5)}, {86399, systemTime(23, 59, 59)},
      {86400, "24:00:00"},           {90061, "25:01:01"},         {360000, "100:00:00"},
      {UINT32_MAX, "1193046:28:15"},
  };
  for (const auto& c : cases) {
    char text[64];
    durationText(c.seconds, text, sizeof text);
    EXPECT_EQ(text, c.expected) << c.seconds;
  }
}

// Date and time are judged apart: a month of 13 turns only the date into plain numbers, an hour of
// 25 only the time. A date of zeros is shown as the first day of 1900.
TEST_F(NumberFormatTest, DatesAndTimes) {
  struct {
    uint16_t year;
    uint8_t month, day, hour, minute, second;
    std::string date;
    std::string time;
  } const cases[] = {
      {2008, 3, 15, 20, 5, 9, systemDate(2008, 3, 15), systemTime(20, 5, 9)},
      {0, 0, 0, 0, 0, 0, systemDate(1900, 1, 1), systemTime(0, 0, 0)},
      {2008, 13, 5, 10, 0, 0, "2008-13-05", systemTime(10, 0, 0)},
      {1500, 1, 1, 0, 0, 0, "1500-01-01", systemTime(0, 0, 0)},
      {2008, 3, 15, 25, 61, 70, systemDate(2008, 3, 15), "25:61:70"},
      {2008, 255, 255, 255, 255, 255, "2008-255-255", "255:255:255"},
  };
  for (const auto& c : cases) {
    char date[64 * 4];
    char time[64 * 4];
    dateTimeTexts(c.year, c.month, c.day, c.hour, c.minute, c.second, date, sizeof date, time,
                  sizeof time);
    // The fields are bytes, which a stream would print as characters without the casts.
    EXPECT_EQ(date, c.date) << c.year << "-" << int(c.month) << "-" << int(c.day);
    EXPECT_EQ(time, c.time) << int(c.hour) << ":" << int(c.minute) << ":" << int(c.second);
  }
}

TEST_F(NumberFormatTest, WriteAtColumn) {
  char line[32] = "ab";
  writeAtColumn(line, sizeof line, 5, "xy");
  EXPECT_STREQ(line, "ab   xy");
  // Writing before the end of the line drops what stood from that column on: "ab   xy" becomes
  // "aQ".
  writeAtColumn(line, sizeof line, 1, "Q");
  EXPECT_STREQ(line, "aQ");
  strcpy(line, "\xC3\xA4\xC3\xB6\xC3\xBC");  // three characters of two bytes in UTF-8
  writeAtColumn(line, sizeof line, 1, "|");
  // The mark ends the line, so its position is found from the length. This holds whether the first
  // character takes one byte or two.
  size_t first = strlen(line) - 1;
  EXPECT_EQ(line[first], '|');
  EXPECT_EQ(charCount(line), 2u);
  // A line that cannot reach the column ends where its buffer ends.
  char small[6] = "";
  // Six bytes hold five blanks and the closing zero, so nothing of "zz" fits.
  writeAtColumn(small, sizeof small, 20, "zz");
  EXPECT_STREQ(small, "     ");
  char tight[8] = "";
  // Four blanks leave three places before the closing zero, so the text is cut to "lon".
  writeAtColumn(tight, sizeof tight, 4, "long text");
  EXPECT_STREQ(tight, "    lon");
}

TEST_F(NumberFormatTest, AlignRightCountsCharacters) {
  char out[64];
  // Two literals, because in one the b would be read as a further digit of the hex escape.
  const char* text =
      "\xC3\xA4"
      "b";
  alignRight(out, sizeof out, text, 4);
  EXPECT_EQ(charCount(out), 4u);
  // The padding depends on how many characters the platform sees in these three bytes: in UTF-8
  // there are two, so two blanks go before them.
  EXPECT_EQ(out, std::string(4 - charCount(text), ' ') + text);
  alignRight(out, sizeof out, "longer", 3);
  // A text longer than the field is left whole.
  EXPECT_STREQ(out, "longer");
}

}  // namespace
