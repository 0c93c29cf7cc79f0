// MME.DB: found in the FS2 root directory, read along its FAT 2 chain into one page
// block, and parsed into the recording and title tables. Every read of the file image
// is checked against the file's size; a database that does not parse is dropped whole.
#include "catalogue/recording_db.h"

#include <cstdio>
#include <cstring>

#include "base/boxes.h"
#include "base/hash.h"
#include "base/memory.h"
#include "base/messages.h"
#include "base/saturated.h"
#include "base/text.h"
#include "base/trace.h"
#include "disk/byte_order.h"
#include "disk/directory_record.h"
#include "disk/fat.h"
#include "disk/recorder_disk.h"
#include "settings/settings.h"

RecordingTable recordingTable;
TitleTable titleTable;
int dbLayout = -1;

namespace {

uint64_t gFileHash = 0;

constexpr uint32_t FileHeaderSize = 72;
constexpr uint32_t PartRecordSize = 232;
constexpr uint32_t ListHeaderSize = 8;
constexpr uint32_t ListAItemSize = 96;
constexpr uint32_t ListBItemSize = 104;
constexpr int Fs2RootRecords = SmallClusterSize / DirRecordSize;
constexpr int TitleUnits = 33;
constexpr int PartNameUnits = 27;

// Offsets of the used header fields of a recording record, by layout.
struct LayoutFields {
  uint32_t header;
  uint32_t start;
  uint32_t source;
  uint32_t channel;
  uint32_t quality;
  uint32_t nameTime;
  uint32_t title;
  uint32_t partCount;
  int lists;        // trailing lists after the part records: 0, A, or A and B
  uint32_t probeY;  // ".str" of the first part record, from its start
};

constexpr LayoutFields Layouts[6] = {
    {228, 88, 100, 103, 115, 116, 138, 216, 0, 46},
    {236, 92, 108, 111, 123, 124, 146, 224, 1, 50},
    {244, 100, 116, 119, 131, 132, 154, 232, 2, 50},
    {244, 100, 116, 119, 131, 132, 154, 232, 2, 50},
    {252, 100, 116, 119, 139, 140, 162, 240, 2, 50},
    {260, 100, 116, 119, 139, 140, 162, 248, 2, 50},
};

const char* const QualityTexts[4][5] = {
    {"HQ", "SQ", "LQ", "--", "--"},
    {"EQ", "LQ", "SQ", "HQ", "--"},
    {"EP", "LP", "SP", "XP", "--"},
    {"MLP", "EP", "LP", "SP", "XP"},
};

// The read position in the file image; nothing is read past the file's size.
struct Reader {
  const uint8_t* data;
  uint64_t size;
  uint64_t position;

  const uint8_t* take(uint64_t count) {
    if (count > size - position) return nullptr;
    const uint8_t* at = data + position;
    position += count;
    return at;
  }
};

// The largest MME.DB taken: thousands of recordings with all their lists fit many times.
constexpr uint32_t MaxDatabaseSize = 64u << 20;

int unknownStructure() {
  return showError(messageText(MsgRecorderUnknown), messageText(MsgUnknownStructure),
                   messageText(MsgSendDump1), messageText(MsgSendDump2));
}

int tooManyRecords() {
  return showError(messageText(MsgTooManyDatabaseRecords));
}

// Control characters cannot stand in the tree's line: they become '_'. Characters
// that a PC file name cannot hold stay; the copy makes names safe where they become
// part of a target path, and the tree shows the true name.
void replaceControlCharacters(char* text) {
  for (char* p = text; *p;) {
    char* next = const_cast<char*>(nextChar(p));
    if (next == p + 1) {
      auto c = static_cast<unsigned char>(*p);
      if (c < 0x20 || c == 0x7F) *p = '_';
    }
    p = next;
  }
}

// count UTF-16 big-endian units as a narrow text of at most count characters.
void unitsToText(const uint8_t* stored, int count, char* out, size_t size) {
  uint8_t units[2 * 64];
  memcpy(units, stored, static_cast<size_t>(count) * 2);
  char text[narrowNameSize(64)];
  narrowName(units, count, text);
  copyText(out, size, text);
}

bool unitsMatch(const uint16_t* units, int count, const char* text) {
  int i = 0;
  for (; text[i]; ++i) {
    if (i >= count || units[i] != static_cast<unsigned char>(text[i])) return false;
  }
  return i == count || units[i] == 0;
}

// The FS2 root record names MME.DB (name and extension split as the recorder does).
bool namesDatabase(const uint8_t* record) {
  uint16_t units[RecordNameUnits];
  for (uint32_t i = 0; i < RecordNameUnits; ++i)
    units[i] = recordNameUnit(record, i);
  uint16_t name[45] = {};
  uint16_t extension[4] = {};
  if (units[14] == ' ') {
    int length = 0;
    while (length < 45 && units[length] != 0)
      ++length;
    memcpy(name, units, sizeof name);
    for (int i = 41; i >= 1 && name[i] == ' '; --i)
      name[i] = 0;
    if (length > 42) {
      for (int i = 42; i < length; ++i)
        extension[i - 42] = units[i];
      if (extension[2] == ' ') extension[2] = 0;
    }
  } else {
    memcpy(name, units, 41 * sizeof(uint16_t));
    memcpy(extension, units + 41, 4 * sizeof(uint16_t));
  }
  return unitsMatch(name, 45, "MME") && unitsMatch(extension, 4, "DB");
}

bool unitsAt(const uint8_t* image, uint64_t size, uint64_t offset, const char* text) {
  uint64_t length = strlen(text);
  if (offset > size || 2 * length > size - offset) return false;
  for (uint64_t i = 0; i < length; ++i) {
    if (image[offset + 2 * i] != 0 || image[offset + 2 * i + 1] != static_cast<uint8_t>(text[i])) {
      return false;
    }
  }
  return true;
}

// The layout whose probes match the first part record of the first recording, or -1.
int identifyLayout(const uint8_t* image, uint64_t size) {
  const int candidates[] = {0, 1, 2, 4, 5};
  for (int layout : candidates) {
    uint64_t x = FileHeaderSize + Layouts[layout].header;
    uint64_t y = x + Layouts[layout].probeY;
    if (unitsAt(image, size, x, "A:\\") && unitsAt(image, size, y, ".str") &&
        unitsAt(image, size, x + 64, "A:\\") && unitsAt(image, size, y + 64, ".idx")) {
      if (layout == 2 && settings.recorderType == 1) return 3;
      return layout;
    }
  }
  return -1;
}

const char* qualityText(int layout, uint8_t code) {
  int row = layout < 3 ? layout : 3;
  return QualityTexts[row][code > 4 ? 4 : code];
}

// The channel name: six stored bytes in the recorder's code page, blanks at the end of
// bytes 2 to 5 removed, shown as the PC shows that code page.
void channelText(const uint8_t* stored, char* out, size_t size) {
  char channel[7];
  memcpy(channel, stored, 6);
  channel[6] = 0;
  for (int i = 5; i >= 2 && channel[i] == ' '; --i)
    channel[i] = 0;
  if (sys.codePageToNarrow(channel, sizeof channel, out, size) != 0) out[0] = 0;
  replaceControlCharacters(out);
}

// What one recording record's header says, shared by all its parts.
void decodeHeader(const uint8_t* header, const LayoutFields& fields, RecordingEntry* entry) {
  memset(entry, 0, sizeof *entry);
  char title[narrowNameSize(TitleUnits)];
  unitsToText(header + fields.title, TitleUnits, title, sizeof title);
  cutChars(title, TitleUnits);
  replaceControlCharacters(title);
  const uint8_t* nameTime = header + fields.nameTime;
  formatText(entry->baseName, sizeof entry->baseName, "%02d%02d%02d%02d%02d %s",
             readBe16(nameTime) % 100, nameTime[2], nameTime[3], nameTime[4], nameTime[5], title);

  uint8_t source = header[fields.source];
  if (source == 0x77) {
    copyText(entry->source, sizeof entry->source, "DVD");
  } else if (source == 0) {
    channelText(header + fields.channel, entry->source, sizeof entry->source);
  } else {
    formatText(entry->source, sizeof entry->source, "AV%1d", source);
  }
  copyText(entry->quality, sizeof entry->quality, qualityText(dbLayout, header[fields.quality]));

  const uint8_t* start = header + fields.start;
  entry->start.year = readBe16(start);
  entry->start.month = readBe16(start + 2);
  entry->start.day = readBe16(start + 4);
  entry->start.hour = readBe16(start + 6);
  entry->start.minute = start[8];
  entry->start.second = start[9];
}

bool skipList(Reader& reader, uint32_t itemSize) {
  const uint8_t* list = reader.take(ListHeaderSize);
  return list && reader.take(uint64_t{readBe16(list)} * itemSize);
}

// Adds the entry of part j (from 0) of a recording of parts parts. For a recording of
// several parts, the first part's entry is copied into the title table as the
// recording's title record, whose size and duration are the sums over its parts.
int addPart(const uint8_t* part, const RecordingEntry& shared, uint32_t j, uint16_t parts,
            RecordingEntry** title) {
  RecordingEntry& entry = recordingTable.entries[recordingTable.count];
  entry = shared;
  entry.size = readBe64(part + 160);
  entry.duration = readBe32(part + 180);
  char name[narrowNameSize(PartNameUnits)];
  unitsToText(part + 6, PartNameUnits, name, sizeof name);
  if (char* point = strchr(name, '.')) *point = 0;
  copyText(entry.fileName, sizeof entry.fileName, name);
  if (parts > 1) {
    entry.partNumber = static_cast<uint16_t>(j + 1);
    if (j == 0) {
      // The title table is full: such a database is refused like one with too many
      // parts, so that every part of several has its title record.
      if (titleTable.count >= MaxTitles) return tooManyRecords();
      entry.titleIndex = static_cast<uint16_t>(titleTable.count);
      *title = &titleTable.entries[titleTable.count++];
      **title = entry;
    } else {
      entry.titleIndex = (*title)->titleIndex;
      (*title)->size = addSaturated((*title)->size, entry.size);
      (*title)->duration = addSaturated32((*title)->duration, entry.duration);
    }
  }
  ++recordingTable.count;
  if (recordingTable.count >= MaxRecordingEntries) return tooManyRecords();
  return 0;
}

// Recording i (from 0): its header, its part records and its trailing lists.
int parseRecording(Reader& reader, const LayoutFields& fields, uint32_t i) {
  // Recording numbers are 16-bit; more recordings than that cannot be told apart.
  if (i >= 0xFFFF) return tooManyRecords();
  const uint8_t* header = reader.take(fields.header);
  if (!header) return unknownStructure();
  RecordingEntry shared;
  decodeHeader(header, fields, &shared);
  uint16_t parts = readBe16(header + fields.partCount);
  shared.partCount = parts;
  shared.recordingNumber = static_cast<uint16_t>(i + 1);
  shared.titleIndex = NoEntry;
  RecordingEntry* title = nullptr;
  for (uint32_t j = 0; j < parts; ++j) {
    const uint8_t* part = reader.take(PartRecordSize);
    if (!part) return unknownStructure();
    if (addPart(part, shared, j, parts, &title) != 0) return -1;
  }
  if (fields.lists >= 1 && !skipList(reader, ListAItemSize)) return unknownStructure();
  if (fields.lists >= 2 && !skipList(reader, ListBItemSize)) return unknownStructure();
  return 0;
}

int parseDatabase(const uint8_t* image, uint64_t size) {
  auto* entries = static_cast<RecordingEntry*>(
      allocPages(uint64_t{MaxRecordingEntries + MaxTitles} * sizeof(RecordingEntry)));
  if (!entries) return -1;
  recordingTable.entries = entries;
  titleTable.entries = entries + MaxRecordingEntries;

  Reader reader{image, size, 0};
  const uint8_t* fileHeader = reader.take(FileHeaderSize);
  if (!fileHeader) return unknownStructure();
  uint32_t recordings = readBe32(fileHeader + 8);
  if (recordings == 0) return 0;
  dbLayout = identifyLayout(image, size);
  if (dbLayout < 0) return unknownStructure();
  for (uint32_t i = 0; i < recordings; ++i) {
    if (parseRecording(reader, Layouts[dbLayout], i) != 0) return -1;
  }
  if (reader.position != size) return unknownStructure();
  return 0;
}

void traceCluster(uint32_t cluster, uint32_t sector) {
  char line[64];
  snprintf(line, sizeof line, "Load Dir (claster2 %u, sector %u)", cluster, sector);
  traceLine(line);
}

// Reads the file along its FAT 2 chain into image (whole clusters). 0 or -1.
int readDatabaseFile(uint32_t firstCluster, uint32_t size, uint8_t* image, uint32_t clusters) {
  uint32_t limit = recorderDisk.fs2ClusterCount < recorderDisk.fat2.count
                       ? recorderDisk.fs2ClusterCount
                       : recorderDisk.fat2.count;
  uint32_t cluster = firstCluster;
  uint32_t remaining = size;
  for (uint32_t k = 0; k < clusters; ++k) {
    if (cluster == FatEndOfChain) return showError(messageText(MsgUnexpectedEndOfChain));
    if (cluster >= limit) return showError(messageText(MsgClusterNumberTooLarge));
    // Cluster 0 names no cluster; its entry is the table's media mark.
    uint32_t next = 0;
    if (cluster != 0 && readFat2Entry(cluster, &next) != 0) return -1;
    if (cluster == 0 || next == FatFree) return showError(messageText(MsgFatFreeInFileChain));
    uint32_t sector = fs2ClusterSector(cluster);
    traceCluster(cluster, sector);
    uint8_t* into = image + static_cast<size_t>(k) * SmallClusterSize;
    if (readSmallCluster(sector, into) != 0) return -1;
    traceHexDump(into, SmallClusterSize);
    remaining -= remaining < SmallClusterSize ? remaining : SmallClusterSize;
    cluster = next;
    if (cluster >= limit && cluster != FatEndOfChain)
      return showError(messageText(MsgClusterNumberTooLarge));
    if (remaining == 0 && cluster != FatEndOfChain)
      return showError(messageText(MsgEndMarkMissing));
  }
  return 0;
}

// Loads and parses the file of the FS2 root record. 0 or -1.
int loadDatabaseFile(const uint8_t* record) {
  uint32_t size = recordSize32(record);
  if (size == 0) return 0;
  uint32_t firstCluster = recordFirstCluster(record);
  uint32_t clusters =
      static_cast<uint32_t>((uint64_t{size} + SmallClusterSize - 1) / SmallClusterSize);
  // More clusters than FS2 has: no chain can hold the file (and none is walked that long).
  if (clusters >= recorderDisk.fs2ClusterCount)
    return showError(messageText(MsgClusterNumberTooLarge));
  // Far larger than any recorder's database: a damaged record, whose size is not taken
  // in memory.
  if (size > MaxDatabaseSize) return unknownStructure();
  auto* image = static_cast<uint8_t*>(allocPages(uint64_t{clusters} * SmallClusterSize));
  if (!image) return -1;
  int result = readDatabaseFile(firstCluster, size, image, clusters);
  if (result == 0) {
    result = parseRecordingDatabase(image, size);
    // Read, whether it parses or not.
    gFileHash = hashBytes(image, size);
  }
  freePages(image);
  return result;
}

}  // namespace

int parseRecordingDatabase(const uint8_t* image, uint64_t size) {
  releaseRecordingDatabase();
  int result = parseDatabase(image, size);
  if (result != 0) releaseRecordingDatabase();
  return result;
}

void releaseRecordingDatabase() {
  freePages(recordingTable.entries);
  recordingTable.count = 0;
  titleTable.entries = nullptr;
  titleTable.count = 0;
  dbLayout = -1;
  gFileHash = 0;
}

int loadRecordingDatabase() {
  releaseRecordingDatabase();
  if (settings.nameVariant == 1 || !recorderDisk.fat2.loaded) return 0;

  uint8_t root[SmallClusterSize];
  uint32_t sector = fs2ClusterSector(1);
  if (readSmallCluster(sector, root) != 0) return -1;
  traceCluster(1, sector);
  traceHexDump(root, sizeof root);

  for (int i = 0; i < Fs2RootRecords; ++i) {
    const uint8_t* record = root + i * DirRecordSize;
    uint16_t kind = recordKind(record);
    if (kind == 0) return 0;
    if (recordIsDeleted(record)) continue;
    if (kind != KindFile && kind != KindFolder) {
      return showError(messageText(MsgUnknownRecordType), messageText(MsgUnknownStructure),
                       messageText(MsgSendDump1), messageText(MsgSendDump2));
    }
    if (namesDatabase(record)) return loadDatabaseFile(record);
  }
  return 0;
}

uint64_t recordingDatabaseHash() {
  return gFileHash;
}

int reloadRecordingDatabase() {
  releaseRecordingDatabase();
  return loadRecordingDatabase();
}
