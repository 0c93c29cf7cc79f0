// The packs that each cluster of a recovered item begins and ends with, as one figure
// per item: what a saved search is checked by before it is shown or written again. Of
// each cluster, in the item's order, its first and its last pack are read (4 KiB of its
// 512); where the next cluster lies right behind, the last pack of one and the first of
// the next are one read. A sector that cannot be read counts as such in the figure. The
// reads tell nobody and leave the device open; the rescue reads' rule of a disk that
// stopped answering ends them.
#pragma once

#include "recover/recovery_list.h"

enum PackReading {
  PacksRead,         // every item's packs read (or, checking, all as they were)
  PacksDiffer,       // checking: an item's packs are not as its figure says
  PacksAborted,      // the user stopped the reads
  PacksDiskStopped,  // the disk stopped answering
};

// Reads the packs of every item of the list into its packHash, under the single
// progress dialog with progressText (nullptr: none).
PackReading hashItemPacks(RecoveryList* list, const char* progressText);

// Reads the packs of the list's items again and compares each item's figure, stopping
// at the first that differs. PacksRead when all are as they were.
PackReading checkItemPacks(const RecoveryList& list, const char* progressText);
