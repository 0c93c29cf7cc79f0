// What the FAT 1 chain from every FS1 cluster comes to, found in one pass over the
// table when it loads: how many clusters can be followed from it, and whether the chain
// then ends with the end mark, runs into a free entry, names a cluster outside the
// table, or comes back to a cluster it has passed. A file's check, its capacity and the
// point where a copy must stop are then one look-up, whatever size its record claims.
// Four bytes per cluster.
#pragma once

#include <cstdint>

enum ChainEnd : uint8_t {
  ChainEnds,         // the last cluster holds the end mark
  ChainMeetsFree,    // a cluster of the chain is marked free
  ChainLeavesTable,  // an entry names a cluster outside the table (or the first is one)
  ChainLoops,        // an entry names a cluster the chain has passed
};

struct ChainFate {
  ChainEnd end = ChainLeavesTable;
  // The clusters from the first whose entries the chain may follow: the whole chain when
  // it ends, every cluster before the repeat of a loop, and the clusters before the one
  // whose entry is free or outside the table.
  uint32_t clusters = 0;
};

// Walks FAT 1 once (recorderDisk.fat1) and keeps what every chain comes to, replacing
// an earlier map. 0, or -1 after telling the user (no memory).
int buildChainMap();
void releaseChainMap();
// Counts the maps made: what was learnt of an earlier map's chains is stale once this
// changes.
uint32_t chainMapGeneration();

// The fate of the chain that starts at first. The end mark as first cluster is an empty
// chain that ends; 0 or a cluster outside FAT 1 leaves the table at once. Without a map
// (FAT 1 not loaded) every chain leaves the table at once.
ChainFate chainFate(uint32_t first);

// Why a walk of the chain that starts with fate's cluster cannot go on to its cluster
// number step (from 0), cluster: the message that tells the fault (12 the end mark came
// first, 28 a cluster outside the table or one the chain has passed, 11 a cluster marked
// free), or 0 when the walk may read it.
int chainStopBefore(uint32_t cluster, uint32_t step, const ChainFate& fate);
