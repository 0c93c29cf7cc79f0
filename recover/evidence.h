// Names and dates of recovered items, from evidence only, assigned all at once.
//
// The records are the deleted records of recordings (a stream's extension, a size),
// each with its MME.DB entry where MME.DB lists its file name with the same size. What
// ties a record of size S (n clusters, its last holding S - (n-1) x 512 KiB, rounded up
// to whole packs) to an item that starts at a cluster's start:
//   clusters   the clusters found and those its gaps leave out are n      (PointsClusters)
//   tail fill  its stream ends in its last cluster where S does           (PointsTailFill)
//   duration   its clock's span is MME.DB's duration, within 2 s and 2 %  (PointsDuration)
// A span that misses MME.DB's duration on an item of the record's clusters contradicts
// the record. Enough to name: the item starts as a recording starts (recover/candidates:
// a clock near 0, the video opening with a sequence header), the clusters and the tail
// fill, nothing contradicting; a piece of another recording of as many clusters and the
// same rate fits the duration as well, so the duration alone names nothing. A record and
// an item are paired when each is the other's only best
// (the highest score, no other of the same score), over all records and all items at
// once; the pairs made are taken out and the rest looked at again, until no pair is
// left. Ties never fall to the order of the directory or of the disk: two records that
// fit two items equally well name neither, and both items list both records. An item
// without a record lists the records that its clusters or its tail fill fit (at most
// MaxPossibleRecords). Whole: named, clusters and tail fill fit, the duration too where
// MME.DB gives it, no gap, no link cut (uncertain), no cluster unreadable, and a search
// that went to its end.
// A live record that the tree does not show (its scan stopped before it) names the
// chain that starts at its first cluster (PointsFirstCluster) when the chain has its clusters;
// whole as above with MME.DB's duration where it gives one, the tail fill asked of
// streams only; the item is listed as live.
#pragma once

#include <vector>

#include "catalogue/directory_scan.h"
#include "recover/recovery_list.h"

#include "recover/record_joins.h"

inline constexpr size_t MaxPossibleRecords = 4;

// The shapes that the deleted records of recordings ask of their recordings.
std::vector<RecordShape> deletedRecordShapes(const std::vector<DeletedRecord>& deleted);

// Names the items of the list from the deleted records and the live ones the tree does
// not show (list.records is filled), and sets each item's whole, size and date.
void nameRecoveries(const std::vector<DeletedRecord>& deleted,
                    const std::vector<DeletedRecord>& unlisted, RecoveryList* list);
