#include "disk/chain_map.h"

#include <algorithm>

#include "base/memory.h"
#include "disk/recorder_disk.h"

namespace {

// One word per cluster: the end in the top two bits, the clusters below. While the map
// is built, a cluster on the walk in hand holds OnWalk and its place on the walk, and an
// unvisited one holds 0 (a resolved word always has Resolved set).
constexpr uint32_t EndShift = 30;
constexpr uint32_t OnWalk = 1u << 29;
constexpr uint32_t Resolved = 1u << 28;
constexpr uint32_t CountMask = Resolved - 1;

uint32_t* gFates = nullptr;
uint32_t gCount = 0;  // clusters the map covers: every valid cluster number is below it
uint32_t gGeneration = 0;

uint32_t fateWord(ChainEnd end, uint32_t clusters) {
  return static_cast<uint32_t>(end) << EndShift | Resolved | clusters;
}

ChainEnd endOf(uint32_t word) {
  return static_cast<ChainEnd>(word >> EndShift);
}

constexpr uint32_t NoLoop = 0xFFFFFFFFu;

// Gives every cluster of the walk that starts at first and has steps clusters its fate,
// from what the walk met after its last cluster: clustersAfter for the last one, or the
// walk's own place loopStart that its last cluster leads back to.
void resolveWalk(const FatTable& fat, uint32_t first, uint32_t steps, ChainEnd end,
                 uint32_t clustersAfter, uint32_t loopStart = NoLoop) {
  uint32_t cluster = first;
  for (uint32_t k = 0; k < steps; ++k) {
    uint32_t next = fatEntry(fat, cluster);
    uint32_t clusters;
    if (loopStart != NoLoop) {
      // Every cluster of the cycle reaches the whole cycle; one before it reaches its
      // way there too.
      uint32_t cycle = steps - loopStart;
      clusters = k < loopStart ? cycle + (loopStart - k) : cycle;
    } else {
      clusters = clustersAfter + (steps - 1 - k);
    }
    gFates[cluster] = fateWord(end, clusters);
    cluster = next;
  }
}

}  // namespace

void releaseChainMap() {
  freePages(gFates);
  gCount = 0;
  ++gGeneration;
}

uint32_t chainMapGeneration() {
  return gGeneration;
}

int buildChainMap() {
  releaseChainMap();
  const RecorderDisk& disk = recorderDisk;
  if (!disk.fat1.bytes) return 0;
  uint32_t limit = std::min(disk.fs1ClusterCount, disk.fat1.count);
  gFates = static_cast<uint32_t*>(allocPages(uint64_t{limit} * sizeof(uint32_t)));
  if (!gFates) return -1;
  gCount = limit;
  const FatTable& fat = disk.fat1;
  for (uint32_t first = 1; first < limit; ++first) {
    if (gFates[first] != 0) continue;
    // Follow the chain until it ends, breaks, meets a cluster resolved before or comes
    // back to one of this walk.
    uint32_t cluster = first;
    uint32_t steps = 0;
    while (true) {
      gFates[cluster] = OnWalk | steps;
      ++steps;
      uint32_t next = fatEntry(fat, cluster);
      if (next == FatFree) {
        // The last cluster's own entry is free: nothing can be followed from it.
        resolveWalk(fat, first, steps, ChainMeetsFree, 0);
        break;
      }
      if (next == FatEndOfChain) {
        resolveWalk(fat, first, steps, ChainEnds, 1);
        break;
      }
      if (next >= limit) {
        resolveWalk(fat, first, steps, ChainLeavesTable, 0);
        break;
      }
      uint32_t word = gFates[next];
      if (word & OnWalk) {
        resolveWalk(fat, first, steps, ChainLoops, 0, word & CountMask);
        break;
      }
      if (word & Resolved) {
        // The rest of the chain is known: this walk reaches it one cluster at a time.
        resolveWalk(fat, first, steps, endOf(word), (word & CountMask) + 1);
        break;
      }
      cluster = next;
    }
  }
  return 0;
}

ChainFate chainFate(uint32_t first) {
  if (first == FatEndOfChain) return {ChainEnds, 0};
  if (first == 0 || first >= gCount) return {ChainLeavesTable, 0};
  uint32_t word = gFates[first];
  return {endOf(word), word & CountMask};
}

int chainStopBefore(uint32_t cluster, uint32_t step, const ChainFate& fate) {
  if (cluster == FatEndOfChain) return 12;
  if (cluster == 0 || cluster >= gCount) return 28;
  if (fatEntry(recorderDisk.fat1, cluster) == FatFree) return 11;
  // Back at a cluster the chain has passed: going on would read the loop again.
  if (fate.end == ChainLoops && step >= fate.clusters) return 28;
  return 0;
}
