// The search saved beside the configuration file, so that the command and the window
// use it again instead of reading the disk again. One file per disk, named by the disk's
// identity: its size, its boot sectors 63 and 64 and a hash of FAT 1 (a table that
// changed is another disk's). The file is versioned and ends with a hash of everything
// before it; one that is short, altered, of another version or of another disk is
// ignored, never trusted. It is written under a temporary name and renamed over the old
// one when whole. Only a search that went to its end is saved.
#pragma once

#include <cstdint>
#include <string>

#include "disk/recorder_disk.h"
#include "recover/recovery_list.h"

// What a saved search is kept under: the disk's identity and a hash of FAT 1 as loaded.
struct SearchKey {
  DiskIdentity disk;
  uint64_t fatHash = 0;

  bool operator==(const SearchKey& other) const;
};

// The open disk's key: its identity as it was found, and FAT 1 as loaded. 0, or -1 when
// no disk is open or FAT 1 is not loaded.
int searchKey(SearchKey* key);
// FAT 1 as loaded, as one figure (0 when none is loaded): two disks of one geometry
// differ in their tables.
uint64_t fatTableHash();

// The path of the saved search of the disk: the configuration file's with
// ".recovery-" and 16 hex digits of the identity.
std::string savedSearchPath(const SearchKey& identity);

// Saves the list (of a search that went to its end). 0, or -1 (nothing told).
int saveSearch(const SearchKey& identity, const RecoveryList& list);
// The saved search of the disk: true when one was read whole and of this disk.
bool loadSavedSearch(const SearchKey& identity, RecoveryList* list);

// The list as the saved file holds it, and back: for the tests of a damaged file.
std::string searchBytes(const SearchKey& identity, const RecoveryList& list);
bool readSearchBytes(const SearchKey& identity, const std::string& bytes, RecoveryList* list);

// Whether two items are the same recording: where they start, their clusters, their
// length and their record.
bool sameRecording(const RecoveredItem& a, const RecoveredItem& b);

// The search as the command and the window run it: the saved search of the disk when
// there is one and again is false; otherwise a new search (findRecoveries), saved when
// it went to its end. saved (may be null) receives the list saved before, when again
// is set and there was one. fromSaved (may be null) tells whether the list was read.
void runRecoverySearch(const char* progressText, bool again, RecoveryList* list,
                       RecoveryList* saved, bool* fromSaved);
