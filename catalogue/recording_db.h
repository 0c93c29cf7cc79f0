// The recording database MME.DB on FS2: found in the FS2 root, loaded along its FAT 2
// chain, parsed (six layouts) into one entry per recorded part and one title record
// per recording of several parts. Root files of FS1 are matched against it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "catalogue/node_store.h"

inline constexpr int MaxRecordingEntries = 4096;
inline constexpr int MaxTitles = 256;

// Text sizes that hold the longest UTF-8 form of each field.
inline constexpr size_t EntryFileNameSize = 27 * 4 + 1;
inline constexpr size_t EntryBaseNameSize = 11 + 33 * 4 + 1;
inline constexpr size_t EntryQualitySize = 8;
inline constexpr size_t EntrySourceSize = 6 * 4 + 1;  // six channel bytes

struct RecordingStart {
  uint16_t year;
  uint16_t month;
  uint16_t day;
  uint16_t hour;
  uint8_t minute;
  uint8_t second;
};

struct RecordingEntry {
  uint64_t size;
  uint32_t duration;  // seconds
  char fileName[EntryFileNameSize];
  char baseName[EntryBaseNameSize];
  char quality[EntryQualitySize];
  char source[EntrySourceSize];
  RecordingStart start;
  uint16_t partNumber;  // 1-based when the recording has several parts, else 0
  uint16_t partCount;
  uint16_t titleIndex;  // NoEntry when the recording has one part
  uint16_t recordingNumber;
};

struct RecordingTable {
  RecordingEntry* entries = nullptr;  // MaxRecordingEntries, null when there is no database
  uint32_t count = 0;
};

struct TitleTable {
  RecordingEntry* entries = nullptr;  // MaxTitles
  uint32_t count = 0;
};

extern RecordingTable recordingTable;
extern TitleTable titleTable;
// Layout of the loaded file, 0 to 5; -1 without a database.
extern int dbLayout;

// Finds, reads and parses MME.DB. 0 when there is a database or none was found.
int loadRecordingDatabase();
// Releases both tables and loads again (after an option that decides the tables).
int reloadRecordingDatabase();
// MME.DB's bytes as the last load read them, parsed or not, as one figure (base/hash.h);
// 0 when that load read no file (none on the disk, true names chosen, or its chain
// broken) or the tables were released since.
uint64_t recordingDatabaseHash();
// Parses the file image of MME.DB (size bytes) into both tables; a file that does not
// parse leaves no tables. 0, or -1 after an error box.
int parseRecordingDatabase(const uint8_t* image, uint64_t size);
// Releases both tables.
void releaseRecordingDatabase();
// Forgets that the once-per-run boxes were shown (a new run, in tests).
void resetRecordingWarnings();

// The entry whose file name is the root file's name (without extension), or -1; none
// without a database or with true names.
int findRecordingEntry(const char* fileName);
// The entry matching a root file's name (without extension), or -1. A match may turn
// info's kind and size into a size mismatch or a chain error.
int matchRecording(const char* fileName, NodeInfo* info);
// The chain check of a root file without a match.
void checkChain(NodeInfo* info);

// What a file's FAT 1 chain can hold: ok when it ends with the end mark, and the bytes
// of the clusters that can be followed (for a broken chain, those before the fault; for
// a loop, every cluster before the repeat). A look-up in the chain map.
struct ChainCapacity {
  bool ok;
  uint64_t bytes;
};
ChainCapacity chainCapacity(uint32_t firstCluster);
// The same for a file of the catalogue: an empty file without a first cluster is sound.
ChainCapacity fileCapacity(const NodeInfo& info);
