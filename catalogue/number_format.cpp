// The formatters of the tree's columns: sizes grouped in threes, short dates, 24-hour
// times and durations, texts aligned and written at character columns.
#include <cstdio>
#include <cstring>

#include "base/boxes.h"
#include "base/text.h"
#include "catalogue/item_text.h"
#include "platform/system.h"
#include "settings/settings.h"

namespace {

constexpr int GroupBufferSize = 128;
constexpr int FractionLimit = 99;
// A date or time text of the system's formatters: at most 63 characters.
constexpr size_t SystemTextChars = 63;

char gGrouped[GroupBufferSize];
char gGroupedFraction[FractionLimit + 1];

// Copies digits[0, count) right to left into out ending at position end, skipping one
// position after every third character; returns the position of the last character
// placed, or -1 when none was.
int placeGrouped(char* out, int end, const char* digits, int count) {
  int position = end;
  int placed = -1;
  for (int i = count - 1, copied = 0; i >= 0 && position >= 0; --i) {
    out[position] = digits[i];
    placed = position;
    --position;
    if (++copied % 3 == 0) --position;
  }
  return placed;
}

// The last max(width, what the figure takes) characters of a field of full characters
// in which a figure was placed right-aligned: a figure wider than its field widens it
// rather than losing its first digits.
const char* keepFigure(char* field, int full, int width) {
  int first = 0;
  while (first < full && field[first] == ' ')
    ++first;
  int keep = full - first > width ? full - first : width;
  return field + full - keep;
}

const char* skipBlanks(const char* digits) {
  while (*digits == ' ')
    ++digits;
  return digits;
}

}  // namespace

const char* groupThousands(const char* digits, int width) {
  if (width < 0) width = 0;
  if (width > GroupBufferSize - 1) width = GroupBufferSize - 1;
  const int full = GroupBufferSize - 1;
  memset(gGrouped, ' ', full);
  gGrouped[full] = 0;
  digits = skipBlanks(digits);
  placeGrouped(gGrouped, full - 1, digits, static_cast<int>(strlen(digits)));
  return keepFigure(gGrouped, full, width);
}

const char* groupThousandsFraction(const char* digits, int width, int decimals) {
  gGroupedFraction[0] = 0;
  if (width >= FractionLimit) {
    showError("Char_Dig");
    return gGroupedFraction;
  }
  if (width < 0) width = 0;
  digits = skipBlanks(digits);
  int length = static_cast<int>(strlen(digits));
  int fraction = decimals > 0 ? decimals + 1 : 0;
  if (fraction > length) fraction = length;
  if (length + (length - fraction) / 3 >= FractionLimit) {
    showError("Char_Dig");
    return gGroupedFraction;
  }
  const int full = FractionLimit - 1;
  memset(gGroupedFraction, ' ', full);
  gGroupedFraction[full] = 0;
  // The point and the decimals go unchanged to the right end.
  int position = full - 1;
  int placed = -1;
  for (int i = length - 1; i >= length - fraction; --i, --position) {
    gGroupedFraction[position] = digits[i];
    placed = position;
  }
  int whole = placeGrouped(gGroupedFraction, position, digits, length - fraction);
  if (whole >= 0) placed = whole;
  // A minus sign stays next to its digits.
  if (placed >= 0 && placed + 1 < full && gGroupedFraction[placed] == '-' &&
      gGroupedFraction[placed + 1] == ' ') {
    gGroupedFraction[placed] = ' ';
    gGroupedFraction[placed + 1] = '-';
  }
  return keepFigure(gGroupedFraction, full, width);
}

const char* groupThousands64(uint64_t value) {
  char digits[32];
  snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(value));
  return groupThousands(digits, 22);
}

std::string groupedFigure(uint64_t value) {
  char digits[32];
  snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(value));
  return groupThousands(digits, 0);
}

const char* byteFigure(uint64_t bytes, int maxDigits, char* out, size_t size) {
  static const char* const Units[] = {"Kb", "Mb", "Gb", "Tb"};
  const char* unit = nullptr;
  uint64_t figure = bytes;
  char digits[32];
  snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(figure));
  for (int i = 0; i < 4 && static_cast<int>(strlen(digits)) > maxDigits; ++i) {
    int shift = 10 * (i + 1);
    // To the nearest whole unit.
    figure = (bytes >> shift) + ((bytes >> (shift - 1)) & 1);
    unit = Units[i];
    snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(figure));
  }
  copyText(out, size, groupThousands(digits, 0));
  return unit;
}

void sizeText(uint64_t bytes, char* number, size_t numberSize, const char** unit) {
  char digits[64];
  double value = static_cast<double>(bytes);
  switch (settings.sizeUnit) {
    case 1:
      snprintf(digits, sizeof digits, "%11.1f", value / 1024.0);
      copyText(number, numberSize, groupThousandsFraction(digits, 12, 1));
      *unit = "Kb";
      break;
    case 2:
      snprintf(digits, sizeof digits, "%9.2f", value / (1024.0 * 1024.0));
      copyText(number, numberSize, groupThousandsFraction(digits, 9, 2));
      *unit = "Mb";
      break;
    case 3:
      snprintf(digits, sizeof digits, "%7.3f", value / (1024.0 * 1024.0 * 1024.0));
      copyText(number, numberSize, groupThousandsFraction(digits, 6, 3));
      *unit = "Gb";
      break;
    default:
      // Bytes are counted exactly: a double would round the last digits of large sizes.
      snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(bytes));
      copyText(number, numberSize, groupThousands(digits, 15));
      *unit = "";
      break;
  }
}

// The date is formatted with the time of day at midnight and the time with a fixed
// valid date, so that a broken field spoils only its own column. A value the system
// refuses shows its stored numbers.
void dateTimeTexts(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
                   uint8_t second, char* date, size_t dateSize, char* time, size_t timeSize) {
  char text[SystemTextChars * 4 + 1];
  LocalTime when;
  when.year = year ? year : 1900;
  when.month = month ? month : 1;
  when.day = day ? day : 1;
  when.dayOfWeek = 1;
  if (sys.formatShortDate(when, text, sizeof text) != 0) {
    snprintf(text, sizeof text, "%04u-%02u-%02u", when.year, when.month, when.day);
  }
  copyText(date, dateSize, text, SystemTextChars);

  LocalTime clock;
  clock.year = 2000;
  clock.month = 1;
  clock.day = 1;
  clock.dayOfWeek = 1;
  clock.hour = hour;
  clock.minute = minute;
  clock.second = second;
  if (sys.formatTime24(clock, text, sizeof text) != 0) {
    snprintf(text, sizeof text, "%02u:%02u:%02u", hour, minute, second);
  }
  copyText(time, timeSize, text, SystemTextChars);
}

// Under a day the duration is a time of day in the locale's form; from 24 hours on the
// hours simply take more digits.
void durationText(uint32_t seconds, char* out, size_t size) {
  uint32_t hours = seconds / 3600;
  uint32_t minutes = seconds / 60 % 60;
  uint32_t rest = seconds % 60;
  if (hours < 24) {
    LocalTime clock;
    clock.year = 2000;
    clock.month = 1;
    clock.day = 1;
    clock.dayOfWeek = 1;
    clock.hour = static_cast<uint16_t>(hours);
    clock.minute = static_cast<uint16_t>(minutes);
    clock.second = static_cast<uint16_t>(rest);
    char text[SystemTextChars * 4 + 1];
    if (sys.formatTime24(clock, text, sizeof text) == 0) {
      copyText(out, size, text, SystemTextChars);
      return;
    }
  }
  formatText(out, size, "%02u:%02u:%02u", hours, minutes, rest);
}

void alignRight(char* out, size_t size, const char* text, int width) {
  if (size == 0) return;
  int count = static_cast<int>(charCount(text));
  size_t at = 0;
  for (int i = count; i < width && at + 1 < size; ++i)
    out[at++] = ' ';
  copyText(out + at, size - at, text);
}

void writeAtColumn(char* line, size_t size, int column, const char* text) {
  if (size == 0) return;
  size_t at = 0;
  int reached = 0;
  while (reached < column && line[at]) {
    at = static_cast<size_t>(nextChar(line + at) - line);
    ++reached;
  }
  while (reached < column && at + 1 < size) {
    line[at++] = ' ';
    ++reached;
  }
  if (at >= size) at = size - 1;
  copyText(line + at, size - at, text);
}

void blankLastChars(char* text, size_t count) {
  size_t total = charCount(text);
  if (total < count) count = total;
  char* from = text + bytesOfChars(text, total - count);
  memset(from, ' ', count);
  from[count] = 0;
}
