// The text step of every node: hidden index files, str shown as vro, the part number
// moved to the end of a name, informative names from MME.DB, and the tree's line of
// fixed columns.
#include "catalogue/item_text.h"

#include <cstring>

#include "base/text.h"
#include "settings/settings.h"

namespace {

// The extension buffer the caller hands in holds at least this many bytes.
constexpr size_t ExtensionSize = 16;
constexpr int PlainColumn = 52;
constexpr int RecordingColumn = 70;

// The entry's date fields are wider than NodeInfo's bytes. Too large a value sticks at 255 instead
// of wrapping: 260 would otherwise become 4.
uint8_t clampByte(uint16_t value) {
  return value > 0xFF ? 0xFF : static_cast<uint8_t>(value);
}

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Stops at the first character that is no hex digit, and gives 0 when there is none at the start.
// "001A" gives 1 * 16 + 10 = 26; the | 0x20 turns capitals into small letters, so one subtraction
// serves both.
uint32_t leadingHexValue(const char* text) {
  uint32_t value = 0;
  for (; isHexDigit(*text); ++text) {
    int digit = *text <= '9' ? *text - '0' : (*text | 0x20) - 'a' + 10;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  return value;
}

// The first four characters of a root file's name are its part number in hexadecimal;
// they move to the end of the name.
void movePartNumber(char* name, const NodeInfo& info, bool indexFile) {
  size_t numberBytes = bytesOfChars(name, 4);
  char number[4 * 4 + 1];
  memcpy(number, name, numberBytes);
  number[numberBytes] = 0;
  const char* rest = name + numberBytes;
  // The value is taken before the zeros are replaced below, because an underscore would end the
  // number at once.
  uint32_t value = leadingHexValue(number);
  bool severalParts = info.partWord1 != 0 || info.partWord2 != 0;

  // Leading zeros become underscores: "0012Show" ends up as "Show.__12". An all-zero number of a
  // recording in several parts keeps its last digit, "___0" instead of "____".
  if (settings.keepPartNumberZeros == 0) {
    for (char* p = number; *p == '0'; ++p)
      *p = '_';
    if (severalParts && charCount(number) >= 4) {
      char* fourth = number + bytesOfChars(number, 3);
      if (*fourth == '_') *fourth = '0';
    }
  }
  bool addNumber = settings.showSinglePartNumber != 0 || severalParts || indexFile || value != 0;
  // A name that is nothing but its number stays as it is rather than become empty.
  if (!addNumber && *rest == 0) return;

  // Built in a separate buffer, because rest points into name, which is overwritten at the end.
  char moved[NodeNameSize];
  copyText(moved, sizeof moved, rest);
  if (addNumber) {
    appendText(moved, sizeof moved, ".");
    appendText(moved, sizeof moved, number);
  }
  copyText(name, NodeNameSize, moved);
}

// With the date source of the recordings, the entry's start becomes the file's date.
bool takeRecordingDate(const RecordingEntry& entry, NodeInfo* info) {
  // The result tells the caller whether info now holds the recording's start, which buildItemText
  // marks with 'R'.
  if (settings.dateSource != 0) return false;
  info->second = clampByte(entry.start.second);
  info->minute = clampByte(entry.start.minute);
  info->hour = clampByte(entry.start.hour);
  info->day = clampByte(entry.start.day);
  info->month = clampByte(entry.start.month);
  info->year = entry.start.year;
  return true;
}

void plainColumns(char* text, const NodeInfo& info) {
  char number[64];
  const char* unit = "";
  sizeText(info.size, number, sizeof number, &unit);
  char date[64 * 4];
  char time[64 * 4];
  dateTimeTexts(info.year, info.month, info.day, info.hour, info.minute, info.second, date,
                sizeof date, time, sizeof time);
  char dateColumn[64 * 4 + 16];
  char timeColumn[64 * 4 + 16];
  alignRight(dateColumn, sizeof dateColumn, date, 10);
  alignRight(timeColumn, sizeof timeColumn, time, 8);
  char tail[ItemTextSize];
  formatText(tail, sizeof tail, "%s %s  %s  %s", number, unit, dateColumn, timeColumn);
  writeAtColumn(text, ItemTextSize, PlainColumn, tail);
}

}  // namespace

// The fields go in from left to right, because writeAtColumn replaces everything from its column
// on. A placement of 0 gives source or quality its own column; the source moves from 59 to 63 when
// no quality column follows it.
void writeRecordingColumns(char* text, size_t size, const RecordingColumns& columns) {
  char field[64];
  if (settings.sourcePlacement == 0) {
    formatText(field, sizeof field, "%s        ", columns.source);
    writeAtColumn(text, size, settings.qualityPlacement == 0 ? 59 : 63, field);
  }
  if (settings.qualityPlacement == 0) {
    formatText(field, sizeof field, "%s        ", columns.quality);
    writeAtColumn(text, size, 66, field);
  }
  char number[64];
  const char* unit = "";
  sizeText(columns.size, number, sizeof number, &unit);
  char duration[64 * 4];
  durationText(columns.duration, duration, sizeof duration);
  char date[64 * 4];
  char time[64 * 4];
  dateTimeTexts(columns.year, columns.month, columns.day, columns.hour, columns.minute,
                columns.second, date, sizeof date, time, sizeof time);
  char durationColumn[64 * 4 + 16];
  char dateColumn[64 * 4 + 16];
  char timeColumn[64 * 4 + 16];
  alignRight(durationColumn, sizeof durationColumn, duration, 8);
  alignRight(dateColumn, sizeof dateColumn, date, 10);
  alignRight(timeColumn, sizeof timeColumn, time, 8);
  char tail[ItemTextSize];
  formatText(tail, sizeof tail, "%s %s  [%s]  %c %s  %s", number, unit, durationColumn,
             columns.dateMark, dateColumn, timeColumn);
  writeAtColumn(text, size, RecordingColumn, tail);
}

void appendNamePlacements(const RecordingEntry& entry, char* text, size_t size) {
  if (settings.sourcePlacement == 1) {
    appendText(text, size, ".");
    appendText(text, size, entry.source);
  }
  if (settings.qualityPlacement == 1) {
    appendText(text, size, ".");
    appendText(text, size, entry.quality);
  }
}

// The part number comes last, after any source and quality: base name "Film" with part 2 and both
// placements off gives "Film.002". Part 0 adds nothing. The extension is returned separately and
// not joined to the name here.
void informativeName(const RecordingEntry& entry, char* name, char* extension) {
  copyText(name, NodeNameSize, entry.baseName);
  appendNamePlacements(entry, name, NodeNameSize);
  if (entry.partNumber > 0) {
    char part[16];
    formatText(part, sizeof part, ".%03d", entry.partNumber);
    appendText(name, NodeNameSize, part);
  }
  if (extension) copyText(extension, ExtensionSize, "vro");
}

// Works in place: a shown file's name comes back final, with its extension, and info may come back
// with another kind, size or date. A hidden entry returns before text, name or info is touched.
// Folders get their bare name as text, without the two leading blanks or the columns of files.
ItemTextResult buildItemText(char* text, char* name, char* extension, NodeInfo* info,
                             bool rootFile) {
  ItemTextResult result{true, -1};
  if (info->kind == KindFolder) {
    copyText(text, ItemTextSize, name);
    return result;
  }

  char ext[ExtensionSize];
  copyText(ext, sizeof ext, extension ? extension : "");
  bool indexFile = strcmp(ext, "idx") == 0;
  const RecordingEntry* entry = nullptr;
  if (rootFile) {
    if (indexFile && (settings.nameVariant == 0 || settings.showIdxFiles == 0)) {
      return {false, -1};
    }
    if (strcmp(ext, "str") == 0 && (settings.nameVariant == 0 || settings.keepStrExtension == 0)) {
      copyText(ext, sizeof ext, "vro");
    }
    if (settings.nameVariant == 0 && recordingTable.entries) {
      // The match needs the name as stored, with the part number still in front, so it has to
      // precede movePartNumber and informativeName. It may also lower info's size or change its
      // kind, which is why the columns below show info's size, not the entry's.
      result.entryIndex = matchRecording(name, info);
      if (result.entryIndex >= 0) entry = &recordingTable.entries[result.entryIndex];
    }
    if (!entry && settings.keepPartNumberInFront == 0) {
      movePartNumber(name, *info, indexFile);
      checkChain(info);
    }
  }

  char dateMark = ' ';
  if (entry) {
    informativeName(*entry, name, ext);
    if (takeRecordingDate(*entry, info)) dateMark = 'R';
  }
  if (ext[0]) {
    appendText(name, NodeNameSize, ".");
    appendText(name, NodeNameSize, ext);
  }
  if (extension) copyText(extension, ExtensionSize, ext);

  formatText(text, ItemTextSize, "  %s", name);
  if (!entry) {
    plainColumns(text, *info);
    return result;
  }
  // informativeName has set the extension to "vro", so the last four characters are ".vro". They
  // must be blanked before the columns are written, or the end of the time would go instead. Only
  // the tree's line loses them; name keeps its extension.
  if (settings.hideVroExtension == 1) blankLastChars(text, 4);
  RecordingColumns columns{entry->source, entry->quality, info->size,  entry->duration,
                           dateMark,      info->year,     info->month, info->day,
                           info->hour,    info->minute,   info->second};
  writeRecordingColumns(text, ItemTextSize, columns);
  return result;
}

// Unlike in buildItemText, extension must not be null here, and it is only read: the final one
// ends up in name.
void recoveredFileName(char* name, const char* extension, int entryIndex, NodeInfo* info) {
  char ext[ExtensionSize];
  copyText(ext, sizeof ext, extension);
  if (strcmp(ext, "str") == 0 && (settings.nameVariant == 0 || settings.keepStrExtension == 0)) {
    copyText(ext, sizeof ext, "vro");
  }
  // An index outside the loaded table counts as no match, and the name then falls back to the
  // moved part number.
  if (entryIndex >= 0 && recordingTable.entries &&
      static_cast<uint32_t>(entryIndex) < recordingTable.count) {
    const RecordingEntry& entry = recordingTable.entries[entryIndex];
    informativeName(entry, name, ext);
    takeRecordingDate(entry, info);
  } else if (settings.keepPartNumberInFront == 0) {
    movePartNumber(name, *info, strcmp(ext, "idx") == 0);
  }
  if (ext[0]) {
    appendText(name, NodeNameSize, ".");
    appendText(name, NodeNameSize, ext);
  }
}
