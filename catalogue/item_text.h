// Names and item texts: whether an entry is shown, the final name the node keeps (and
// the copied file gets), and the line the tree shows in fixed columns. Also the number
// formatters used wherever sizes are shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "catalogue/node_info.h"
#include "catalogue/recording_db.h"

struct ItemTextResult {
  bool shown;
  int entryIndex;  // matched RecordingEntry, or -1
};

// text is an ItemTextSize buffer; name a NodeNameSize buffer holding the name as read
// (without extension); extension a buffer of at least 16 bytes or null. rootFile tells
// whether the entry comes from FS1's root directory.
ItemTextResult buildItemText(char* text, char* name, char* extension, NodeInfo* info,
                             bool rootFile);

// The informative name of a matched entry into name (NodeNameSize) and "vro" into
// extension.
void informativeName(const RecordingEntry& entry, char* name, char* extension);

// The final name of a root file that no chain holds any more (a recovered recording),
// named as buildItemText names a root file, with the database entry it matches (-1 for
// none) but without any check of a chain: name (NodeNameSize bytes, the stored name)
// gets the name and its extension, info the recording's date where the options take
// it.
void recoveredFileName(char* name, const char* extension, int entryIndex, NodeInfo* info);

// Appends ".source" and ".quality" of the entry to text when the options put them in
// the name (the informative name and the title folder's line share this).
void appendNamePlacements(const RecordingEntry& entry, char* text, size_t size);

// Digits grouped in threes with blanks, right-aligned in width characters; a figure
// wider than that is given whole, widening the text, never losing digits. Each returns
// a buffer of its own, valid until its next call (groupThousands64 shares
// groupThousands').
const char* groupThousands(const char* digits, int width);
const char* groupThousandsFraction(const char* digits, int width, int decimals);
const char* groupThousands64(uint64_t value);
// A count grouped in threes, whole, with no blanks before it.
std::string groupedFigure(uint64_t value);

// A byte count for a field of maxDigits digits: grouped in threes, whole, when it has no
// more digits; otherwise the count, to the nearest whole unit, in the smallest of Kb, Mb,
// Gb and Tb that it fits in, whose text is returned (nullptr: the figure is in bytes).
const char* byteFigure(uint64_t bytes, int maxDigits, char* out, size_t size);

// The size column's number and unit text by the sizeUnit option.
void sizeText(uint64_t bytes, char* number, size_t numberSize, const char** unit);

// Short date and 24-hour time of a stored date (year 0 counts as 1900, month and day 0
// as 1), as the tree's columns show them.
void dateTimeTexts(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
                   uint8_t second, char* date, size_t dateSize, char* time, size_t timeSize);
// A duration in seconds as the time column shows it.
void durationText(uint32_t seconds, char* out, size_t size);

// Writes text at character column, replacing what stood from there on; a shorter
// line is filled with blanks up to the column.
void writeAtColumn(char* line, size_t size, int column, const char* text);

// text right-aligned in width characters (a longer text is kept whole).
void alignRight(char* out, size_t size, const char* text, int width);
// The last count characters of text become blanks.
void blankLastChars(char* text, size_t count);

// What a recording line shows after the name: of a part (its entry and NodeInfo)
// or of a title folder (the title record).
struct RecordingColumns {
  const char* source;
  const char* quality;
  uint64_t size;
  uint32_t duration;  // seconds
  char dateMark;      // 'R' for the recording's start, else a blank
  uint16_t year;
  uint8_t month;
  uint8_t day;
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
};
// Writes the source and quality columns as the options place them, then size, unit,
// duration, date mark, date and time from column 70 on.
void writeRecordingColumns(char* text, size_t size, const RecordingColumns& columns);
