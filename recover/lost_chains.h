// Lost chains: chains of FAT 1 that are in use but that no record reaches (a directory
// cluster lost or damaged, a deletion cut short). Each starts at an in-use cluster that
// no other in-use cluster names and runs through at least one more cluster to the end
// mark. A cluster that is a chain of its own (a table of end marks says no more of it
// than that it is in use), and a chain that breaks (meets a free entry or leaves the
// table), loops, or runs into a cluster some record or an earlier chain reaches, is no
// lost chain: its own clusters, and those of loops that no chain enters, are carved by
// their packs as free clusters are. One pass over the
// table, every cluster walked once whatever the fan-in; a chain kept in 8 bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "recover/candidates.h"

struct LostChain {
  uint32_t head = 0;
  uint32_t length = 0;  // clusters, the end mark after the last
};

struct LostChains {
  std::vector<LostChain> chains;   // by their first cluster
  uint32_t carvedClusters = 0;     // in use, reached by no record, in no clean chain
  SearchEnd end = SearchFinished;  // or SearchAborted
};

// The lost chains of FAT 1 (recorderDisk.fat1) given what the records reach (their
// first clusters and the directory clusters read), under the single progress dialog
// with progressText (nullptr: none). The clusters to carve are added to carve.
LostChains findLostChains(const std::vector<uint32_t>& recordClusters,
                          const std::vector<uint32_t>& directoryClusters, const char* progressText,
                          SearchSet* carve);
