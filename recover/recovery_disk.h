// What the search needs of the disk, had even where the tree cannot be shown: the disk
// and its geometry, FAT 1 (read whole, or sector by sector when that fails, a sector
// that stays unreadable taken as free space to search and counted with the table, so
// that every search on it tells it), the recording database where it can be read, and
// every directory record that can be read. The directories are walked quietly from the
// root: each record of each cluster is looked at (a record that is no file or folder, or
// a sector that cannot be read, is passed over; a directory that cannot be read ends
// only itself), folders followed once each. A live file that the tree does not show (its
// scan stopped before it) is kept for the search, which gets it back from its chain and
// names it by its record.
#pragma once

#include <cstdint>
#include <vector>

#include "base/hash.h"
#include "catalogue/directory_scan.h"

// What the walk found, and what of the disk could not be used.
struct RecoveryRecords {
  std::vector<DeletedRecord> deleted;       // files the recorder deleted
  std::vector<uint32_t> firstClusters;      // of the live records the tree shows, and folders
  std::vector<DeletedRecord> unlisted;      // live file records the tree does not show
  std::vector<uint32_t> directoryClusters;  // read as directories
  uint32_t fatSectorsUnreadable = 0;        // FAT 1 sectors taken as free space
  uint32_t directorySectorsUnreadable = 0;  // sectors of directories passed over
  uint64_t directoryHash = HashStart;       // of every directory cluster read, in turn
  bool databaseRead = false;                // MME.DB gave names and durations
};

// Opens the recorder disk where none is open, loads FAT 1 where it is not loaded and the
// database where it is not read, and walks the directories. A read of FAT 1 sector by
// sector shows its progress in the single dialog with progressText (nullptr: none) and
// stops at Abort (-1, nothing told). 0, or -1 after a message when no recorder disk can
// be found or FAT 1 cannot be had at all.
int prepareRecoveryDisk(RecoveryRecords* records, const char* progressText);
// The same without the walk of the directories.
int loadRecoveryTables(RecoveryRecords* records, const char* progressText);
