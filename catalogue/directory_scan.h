// The disk scan: discovery, the allocation tables, the recording database and every
// directory of FS1, each entry handed to the catalogue in disk order with its depth.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "disk/recorder_disk.h"

// Space the scanned entries take, in units of 524,288 bytes.
extern uint32_t usedUnits;

// A file record the recorder deleted (bytes 0-1 are 00 E5 and its first cluster is 0),
// as the last scan met it; the scan shows no such record, but the rest of it stands:
// the name less its first unit, the extension, the size and the date.
struct DeletedRecord {
  uint8_t bytes[128];
  bool rootFile;  // found in the root directory, where the recordings are
};
const std::vector<DeletedRecord>& deletedRecords();
// Whether the last scan read the FS1 cluster as a directory.
bool scannedDirectory(uint32_t cluster);
// The first cluster of every file and folder record the last scan read, the ones the
// tree does not show (the index files of recordings) included.
const std::vector<uint32_t>& recordFirstClusters();
// Splits the name area of a record into name and extension as the series stores them
// (units 0 to 40, and 41 to 44). name holds NodeNameSize bytes, extension 16.
void splitRecordName(const uint8_t* record, char* name, char* extension);

// The full scan at start-up. 0, or -1 when the disk cannot be shown.
int scanDisk();
// Empties the tree and scans the directories again with the loaded tables.
int rebuildTree();
// Builds the tree from FS1's directories.
int scanDirectories();
int scanDirectory(uint32_t cluster, int level);

// The please-wait panel shown during the scan.
struct PleaseWaitView {
  void (*show)(const char* const lines[5]);
  void (*close)();
};
void setPleaseWaitView(const PleaseWaitView* view);

// The capacity line of the main window ("Capacity: ..."), empty while no disk is known.
void capacityLine(char* out, size_t size);
void updateCapacityLine();
