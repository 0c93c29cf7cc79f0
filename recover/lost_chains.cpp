#include "recover/lost_chains.h"

#include <algorithm>

#include "base/progress.h"
#include "disk/recorder_disk.h"

namespace {

// Progress steps of the walk: one per so many clusters of the table.
constexpr uint32_t ClustersPerStep = 65536;

}  // namespace

LostChains findLostChains(const std::vector<uint32_t>& recordClusters,
                          const std::vector<uint32_t>& directoryClusters, const char* progressText,
                          SearchSet* carve) {
  LostChains lost;
  const RecorderDisk& disk = recorderDisk;
  if (!disk.fat1.bytes) return lost;
  uint32_t limit = std::min(disk.fs1ClusterCount, disk.fat1.count);
  auto valid = [&](uint32_t cluster) { return cluster >= 2 && cluster < limit; };
  auto inUse = [&](uint32_t cluster) { return fatEntry(disk.fat1, cluster) != FatFree; };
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

  // What the records reach: their chains, each cluster marked once (a chain that runs
  // into a marked one has nothing new after it), and the directory clusters.
  std::vector<bool> reached(limit, false);
  for (uint32_t cluster : directoryClusters) {
    if (cluster < limit) reached[cluster] = true;
  }
  for (uint32_t first : recordClusters) {
    for (uint32_t cluster = first; valid(cluster) && inUse(cluster) && !reached[cluster];
         cluster = fatEntry(disk.fat1, cluster)) {
      reached[cluster] = true;
    }
  }
  // Clusters that another in-use cluster names.
  std::vector<bool> named(limit, false);
  for (uint32_t cluster = 2; cluster < limit && step(cluster); ++cluster) {
    uint32_t next = fatEntry(disk.fat1, cluster);
    if (valid(next)) named[next] = true;
  }
  // Every chain that no one names walked once; a walk stops at a cluster walked before.
  std::vector<bool> walked(limit, false);
  for (uint32_t head = 2; head < limit && lost.end == SearchFinished && step(head); ++head) {
    if (reached[head] || named[head] || !inUse(head)) continue;
    uint32_t length = 0;
    bool ends = false;
    for (uint32_t cluster = head;;) {
      walked[cluster] = true;
      ++length;
      uint32_t next = fatEntry(disk.fat1, cluster);
      if (next == FatEndOfChain) {
        ends = true;
        break;
      }
      if (!valid(next) || !inUse(next) || reached[next] || walked[next]) break;
      cluster = next;
    }
    if (ends && length > 1) {
      lost.chains.push_back({head, length});
      continue;
    }
    // One cluster alone (the table says no more than that it is in use), broken, looping
    // or running into another: carved.
    uint32_t cluster = head;
    for (uint32_t i = 0; i < length; ++i) {
      carve->clusters[cluster] = true;
      lost.carvedClusters += 1;
      cluster = fatEntry(disk.fat1, cluster);
    }
  }
  // Loops that no chain enters, and what hangs off them.
  for (uint32_t cluster = 2; cluster < limit && lost.end == SearchFinished && step(cluster);
       ++cluster) {
    if (inUse(cluster) && !reached[cluster] && !walked[cluster]) {
      carve->clusters[cluster] = true;
      lost.carvedClusters += 1;
    }
  }
  if (progressText) {
    if (lost.end == SearchFinished) markFileFinished();
    closeSingleProgress();
  }
  return lost;
}
