// The search saved beside the configuration file, so that the command and the window
// use it again instead of reading the disk again. One file per disk, named by the disk's
// identity (its size, boot sectors 63 and 64 and the drive's serial number where it tells
// one). The file holds the state of the disk the search was made on: FAT 1, every
// directory cluster and MME.DB, each as one figure, and each item the figure of the first
// and last packs of its clusters. It is used only for the disk in that state: a recording
// made and deleted again leaves FAT 1 as it was but not its directory, and another disk
// of the model, everything deleted, may have FAT 1 and directories of the first, but not
// its packs; these are read again before a saved search is used. The file is versioned
// and ends with a hash of everything before it; one that is short, altered or of
// another version is never trusted. It is written under a temporary name and renamed
// over the old one when whole. Only a search that went to its end is saved, and one that
// found nothing is not used again: nothing tells that the free space is as it was.
#pragma once

#include <cstdint>
#include <string>

#include "disk/recorder_disk.h"
#include "recover/recovery_disk.h"
#include "recover/recovery_list.h"

// What a saved search is kept under and checked by: the disk's identity, and the disk's
// tables as the search found them.
struct SearchKey {
  DiskIdentity disk;
  uint64_t fatHash = 0;        // FAT 1 as loaded
  uint64_t directoryHash = 0;  // every directory cluster the search walks, in turn
  uint64_t databaseHash = 0;   // MME.DB as read; 0 when none was read
};

// What became of the saved search of the disk, and why it was not used.
enum SavedSearch {
  SavedSearchNone,                // none saved for this disk, or a new search was asked
  SavedSearchUsed,                // of this disk as it is now
  SavedSearchOtherVersion,        // written by another version of the program
  SavedSearchDamaged,             // short or altered
  SavedSearchOtherDisk,           // another size, boot sectors or serial number
  SavedSearchFatChanged,          // FAT 1 is not as it was
  SavedSearchDirectoriesChanged,  // a directory is not as it was
  SavedSearchDatabaseChanged,     // MME.DB is not as it was
  SavedSearchPacksChanged,        // clusters of the items found hold other packs now
  SavedSearchPacksUnread,         // the disk stopped answering while they were read again
  SavedSearchEmpty,               // it found nothing: nothing to check it by
};

// The open disk's key: its identity as it was found, FAT 1 as loaded, MME.DB as read and
// the directories as the walk of the search read them (records). 0, or -1 when no disk
// is open or FAT 1 is not loaded.
int searchKey(const RecoveryRecords& records, SearchKey* key);
// Whether a search of the disk a may stand for the disk b: the same size, boot sectors and
// serial number, exactly (a size or a serial number one side does not know is another
// disk).
bool sameSearchDisk(const DiskIdentity& a, const DiskIdentity& b);
// FAT 1 as loaded, as one figure (0 when none is loaded): two disks of one geometry
// differ in their tables.
uint64_t fatTableHash();

// The path of the saved search of the disk: the configuration file's with
// ".recovery-" and 16 hex digits of the disk's identity.
std::string savedSearchPath(const DiskIdentity& disk);

// Saves the list (of a search that went to its end, its pack figures read). 0, or -1
// (nothing told).
int saveSearch(const SearchKey& key, const RecoveryList& list);
// The saved search of the disk, read and compared with the key (the packs are not read
// here): SavedSearchNone when there is no file. list receives the saved list whenever it
// was read whole, of this key or not.
SavedSearch loadSavedSearch(const SearchKey& key, RecoveryList* list);

// The list as the saved file holds it, and back: for the tests of a damaged file.
std::string searchBytes(const SearchKey& key, const RecoveryList& list);
SavedSearch readSearchBytes(const SearchKey& key, const std::string& bytes, RecoveryList* list);

// Whether two items are the same recording: where they start, their clusters, their
// length and their record.
bool sameRecording(const RecoveredItem& a, const RecoveredItem& b);
