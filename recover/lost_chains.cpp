#include "recover/lost_chains.h"

#include <algorithm>

#include "catalogue/directory_scan.h"
#include "disk/chain_map.h"
#include "disk/recorder_disk.h"

std::vector<std::vector<uint32_t>> findLostChains() {
  std::vector<std::vector<uint32_t>> lost;
  const RecorderDisk& disk = recorderDisk;
  if (!disk.fat1.bytes) return lost;
  uint32_t limit = std::min(disk.fs1ClusterCount, disk.fat1.count);
  auto valid = [&](uint32_t cluster) { return cluster != 0 && cluster < limit; };

  // What the records reach: their chains (each cluster marked once: a chain that runs
  // into a marked one has nothing new after it) and the directory clusters.
  std::vector<bool> reached(limit, false);
  for (uint32_t first : recordFirstClusters()) {
    ChainFate fate = chainFate(first);
    uint32_t cluster = first;
    for (uint32_t step = 0; chainStopBefore(cluster, step, fate) == 0 && !reached[cluster];
         ++step) {
      reached[cluster] = true;
      cluster = fatEntry(disk.fat1, cluster);
    }
  }
  for (uint32_t cluster = 1; cluster < limit; ++cluster) {
    if (scannedDirectory(cluster)) reached[cluster] = true;
  }

  // Clusters that another in-use cluster names.
  std::vector<bool> named(limit, false);
  for (uint32_t cluster = 1; cluster < limit; ++cluster) {
    uint32_t next = fatEntry(disk.fat1, cluster);
    if (valid(next)) named[next] = true;
  }

  for (uint32_t head = 2; head < limit; ++head) {
    if (reached[head] || named[head] || fatEntry(disk.fat1, head) == FatFree) continue;
    ChainFate fate = chainFate(head);
    if (fate.end != ChainEnds) continue;
    std::vector<uint32_t> clusters;
    bool alone = true;
    for (uint32_t cluster = head, step = 0; step < fate.clusters; ++step) {
      if (reached[cluster]) {
        alone = false;
        break;
      }
      clusters.push_back(cluster);
      cluster = fatEntry(disk.fat1, cluster);
    }
    if (!alone) continue;
    // Two lost chains that run together share no cluster: the later one is left.
    for (uint32_t cluster : clusters)
      reached[cluster] = true;
    lost.push_back(std::move(clusters));
  }
  return lost;
}
