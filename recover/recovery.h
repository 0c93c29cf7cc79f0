// Recovery of deleted and lost recordings. The search (findRecoveries) runs in phases,
// each under the single progress dialog and stopped by its Abort:
//   1. the disk, FAT 1 and the directory records, even where the tree cannot be shown
//      (recover/recovery_disk);
//   2. the lost chains of FAT 1, and the orphan clusters to carve (recover/lost_chains);
//   3. the candidate scan of the free, unreadable-in-FAT-1 and orphan clusters
//      (recover/candidates), each candidate read whole;
//   4. the links between candidates (recover/clock_chains), then the pieces: a piece
//      starts at a head no tail took, or at the tail of a cluster its stream splits, and
//      runs through the links to a cluster whose head ends inside it or that nothing
//      follows; it ends where its stream ends. Pieces that may follow one another where
//      nothing else decided are joined where the deleted records decide
//      (recover/record_joins); the rest list what may follow them;
//   5. the lost chains' streams: the first pack of each, the last cluster whole;
//   6. names and dates for all pieces at once from the evidence (recover/evidence).
// What was found by a search that the user stopped, or that stopped because the disk
// stopped answering, is kept and marked partial. Items are compact: clusters as runs,
// names made when shown. Both front ends list the items and copy them through the copy
// engine (copyRecovered); ids are where an item starts, so they hold from run to run.
// Both run the search through runRecoverySearch, which uses the saved search of the disk
// where it may (recover/saved_search).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/node_store.h"
#include "copy/copy_commands.h"
#include "recover/recovery_disk.h"
#include "recover/recovery_list.h"
#include "recover/saved_search.h"

// Searches the disk, every phase in the single progress dialog with progressText. The
// tree need not have been scanned, nor its scan have succeeded. walked (may be null):
// the records prepareRecoveryDisk read for this search, so that no directory is read
// twice; null walks the directories here.
void findRecoveries(const char* progressText, RecoveryList* list,
                    const RecoveryRecords* walked = nullptr);

// The search as the command and the window run it: the saved search of the disk when
// there is one, again is false, it is of this disk as it is now and the packs of its
// items read again are as they were; otherwise a new search (findRecoveries), saved when
// it went to its end. Before a new search instead of a saved one, searchingAgain (may be
// null) is told why. saved (may be null) receives the list saved before when one was
// read whole and not used: the list the user may have chosen from. A user's Abort while
// the packs are read, again or for the new search's saved file, ends the list
// SearchAborted, and a disk that stops answering then SearchDiskStopped; a walk of the
// disk that fails ends it SearchFailed. Returns what became of the saved search
// (SavedSearchNone when again is set).
SavedSearch runRecoverySearch(const char* progressText, bool again, RecoveryList* list,
                              RecoveryList* saved, void (*searchingAgain)(SavedSearch why));

// The name the copy takes: its record's, or one made from where it starts.
std::string recoveredName(const RecoveredItem& item);
// Its id: the first cluster, and ".PACK" when it starts inside it.
std::string recoveredId(const RecoveredItem& item);
// The item of an id, or -1.
int findRecoveredId(const RecoveryList& list, const std::string& id);

// The list of recordings, as text lines (a table: id, name, bytes, the record's, clusters,
// the stream's first and last time, whole or not, gaps, undecided links, deleted, lost or
// live, the record's date or "undated", and the ids of the pieces that may follow it),
// each line ended by lineEnd.
std::string recoveryTable(const RecoveryList& list, const char* lineEnd);

// "deleted", "lost" or "live".
const char* recoveredKindName(RecoveredKind kind);

// A clock as h:mm:ss.
std::string clockText(uint64_t clock);

// The item's clusters, one by one, in the recording's order.
std::vector<uint32_t> itemClusters(const RecoveredItem& item);

// The chosen items (indices of list.items) as files for the copy engine: name, size,
// date, clusters and where the first cluster's bytes start.
std::vector<ListedFile> recoveredFiles(const RecoveryList& list, const std::vector<size_t>& chosen);

// Copies the chosen items (indices of list.items) into the folder the browse dialog
// gives, as a group copy with the double progress dialog under title; an existing file
// of the same name is never replaced: the copy takes the next numbered name. 0, or -1
// when the copy stopped, was cancelled or failed.
int copyRecovered(const RecoveryList& list, const std::vector<size_t>& chosen, const char* title);
