#include "recover/lost_chains.h"

#include <algorithm>

#include "base/progress.h"
#include "disk/recorder_disk.h"

namespace {

// Progress steps of the walk: one per so many clusters of the table.
constexpr uint32_t ClustersPerStep = 65536;

// The table and the clusters it may name.
struct Table {
  const FatTable& fat;
  uint32_t limit;
  bool valid(uint32_t cluster) const { return cluster >= 2 && cluster < limit; }
  bool inUse(uint32_t cluster) const { return fatEntry(fat, cluster) != FatFree; }
  uint32_t next(uint32_t cluster) const { return fatEntry(fat, cluster); }
};

// What the records reach: their chains, each cluster marked once (a chain that runs
// into a marked one has nothing new after it), and the directory clusters.
std::vector<bool> reachedClusters(const Table& table, const std::vector<uint32_t>& recordClusters,
                                  const std::vector<uint32_t>& directoryClusters) {
  std::vector<bool> reached(table.limit, false);
  for (uint32_t cluster : directoryClusters) {
    if (cluster < table.limit) reached[cluster] = true;
  }
  for (uint32_t first : recordClusters) {
    for (uint32_t cluster = first;
         table.valid(cluster) && table.inUse(cluster) && !reached[cluster];
         cluster = table.next(cluster)) {
      reached[cluster] = true;
    }
  }
  return reached;
}

// Marks the cluster that cluster names, as one that another in-use cluster names.
void markNamed(const Table& table, uint32_t cluster, std::vector<bool>* named) {
  uint32_t next = table.next(cluster);
  if (table.valid(next)) (*named)[next] = true;
}

// Walks the chain from head, which no one names, marking its clusters walked; it stops
// at a cluster walked before. A clean chain is kept; one cluster alone (the table says
// no more than that it is in use), a chain broken, looping or running into another is
// carved.
void walkChain(const Table& table, uint32_t head, const std::vector<bool>& reached,
               std::vector<bool>* walked, LostChains* lost, SearchSet* carve) {
  uint32_t length = 0;
  bool ends = false;
  for (uint32_t cluster = head;;) {
    (*walked)[cluster] = true;
    ++length;
    uint32_t next = table.next(cluster);
    if (next == FatEndOfChain) {
      ends = true;
      break;
    }
    if (!table.valid(next) || !table.inUse(next) || reached[next] || (*walked)[next]) break;
    cluster = next;
  }
  if (ends && length > 1) {
    lost->chains.push_back({head, length});
    return;
  }
  uint32_t cluster = head;
  for (uint32_t i = 0; i < length; ++i) {
    carve->clusters[cluster] = true;
    lost->carvedClusters += 1;
    cluster = table.next(cluster);
  }
}

// Carves a cluster in use that no record reaches and no walk met: part of a loop that
// no chain enters, or of what hangs off one.
void carveUnwalked(const Table& table, uint32_t cluster, const std::vector<bool>& reached,
                   const std::vector<bool>& walked, LostChains* lost, SearchSet* carve) {
  if (table.inUse(cluster) && !reached[cluster] && !walked[cluster]) {
    carve->clusters[cluster] = true;
    lost->carvedClusters += 1;
  }
}

}  // namespace

LostChains findLostChains(const std::vector<uint32_t>& recordClusters,
                          const std::vector<uint32_t>& directoryClusters, const char* progressText,
                          SearchSet* carve) {
  LostChains lost;
  const RecorderDisk& disk = recorderDisk;
  if (!disk.fat1.bytes) return lost;
  uint32_t limit = std::min(disk.fs1ClusterCount, disk.fat1.count);
  const Table table{disk.fat1, limit};
  uint32_t steps = 3 * (limit / ClustersPerStep + 1);
  if (progressText) openSingleProgress(steps, progressText);
  auto step = [&](uint32_t cluster) {
    if (!progressText || cluster % ClustersPerStep != 0) return true;
    if (singleStepDone() < 0) {
      lost.end = SearchAborted;
      return false;
    }
    return true;
  };

  std::vector<bool> reached = reachedClusters(table, recordClusters, directoryClusters);
  std::vector<bool> named(limit, false);
  for (uint32_t cluster = 2; cluster < limit && step(cluster); ++cluster)
    markNamed(table, cluster, &named);
  // Every chain that no one names walked once.
  std::vector<bool> walked(limit, false);
  for (uint32_t head = 2; head < limit && lost.end == SearchFinished && step(head); ++head) {
    if (reached[head] || named[head] || !table.inUse(head)) continue;
    walkChain(table, head, reached, &walked, &lost, carve);
  }
  for (uint32_t cluster = 2; cluster < limit && lost.end == SearchFinished && step(cluster);
       ++cluster)
    carveUnwalked(table, cluster, reached, walked, &lost, carve);
  if (progressText) {
    if (lost.end == SearchFinished) markFileFinished();
    closeSingleProgress();
  }
  return lost;
}
