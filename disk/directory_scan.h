// The disk scan: discovery, the allocation tables, the recording database and every
// directory of FS1, each entry handed to the catalogue in disk order with its depth.
#pragma once

#include <cstddef>
#include <cstdint>

#include "disk/recorder_disk.h"

// Space the scanned entries take, in units of 524,288 bytes.
extern uint32_t usedUnits;
// Level of the directory being read (1 while the root directory's entries are added).
extern int scanLevel;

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
