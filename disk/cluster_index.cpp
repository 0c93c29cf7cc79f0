#include "disk/cluster_index.h"

#include <algorithm>
#include <map>

#include "disk/chain_map.h"
#include "disk/fat.h"
#include "disk/recorder_disk.h"

namespace {

// The runs in use, by their chain's first cluster, for the chain map they were made
// from; an entry whose runs nobody holds any more is made again when asked for.
std::map<uint32_t, std::weak_ptr<const ChainRuns>> gShared;
uint32_t gSharedGeneration = 0;

// Adds the next cluster of the chain to its runs.
void addToRuns(ChainRuns& runs, uint32_t cluster) {
  uint32_t place = runs.clusters;
  if (runs.firsts.empty() || cluster != runs.firsts.back() + (place - runs.starts.back())) {
    runs.firsts.push_back(cluster);
    runs.starts.push_back(place);
  }
  runs.clusters = place + 1;
}

std::shared_ptr<const ChainRuns> followChain(uint32_t firstCluster, uint32_t needed) {
  auto runs = std::make_shared<ChainRuns>();
  ChainFate fate = chainFate(firstCluster);
  uint32_t cluster = firstCluster;
  for (uint32_t i = 0; i < needed; ++i) {
    if (chainStopBefore(cluster, i, fate) != 0) break;
    addToRuns(*runs, cluster);
    cluster = fatEntry(recorderDisk.fat1, cluster);
  }
  runs->firsts.shrink_to_fit();
  runs->starts.shrink_to_fit();
  return runs;
}

}  // namespace

void indexClusters(uint32_t firstCluster, uint64_t size, ClusterIndex* index) {
  index->size = size;
  index->runs.reset();
  // No chain gives more clusters than the table has: a larger claim is cut to that.
  uint64_t limit = recorderDisk.fat1.bytes ? recorderDisk.fat1.count : 0;
  auto needed = static_cast<uint32_t>(std::min(largeClustersOf(size), limit));
  if (needed == 0) return;
  // Drop the entries nobody holds, so the map stays as small as what is open, and all
  // of them when the table was loaded again.
  if (gSharedGeneration != chainMapGeneration()) {
    gShared.clear();
    gSharedGeneration = chainMapGeneration();
  }
  std::erase_if(gShared, [](const auto& entry) { return entry.second.expired(); });
  std::shared_ptr<const ChainRuns> shared;
  auto found = gShared.find(firstCluster);
  if (found != gShared.end()) shared = found->second.lock();
  // Runs that reach as far as this file needs, or as far as the chain goes, serve it.
  if (shared &&
      (shared->clusters >= needed || chainFate(firstCluster).clusters <= shared->clusters)) {
    index->runs = shared;
    return;
  }
  index->runs = followChain(firstCluster, needed);
  gShared[firstCluster] = index->runs;
}

void indexClusterList(const std::vector<uint32_t>& clusters, uint64_t size, ClusterIndex* index) {
  index->size = size;
  auto runs = std::make_shared<ChainRuns>();
  for (uint32_t cluster : clusters)
    addToRuns(*runs, cluster);
  index->runs = std::move(runs);
}

uint32_t indexedClusters(const ClusterIndex& index) {
  return index.runs ? index.runs->clusters : 0;
}

uint64_t indexedBytes(const ClusterIndex& index) {
  return std::min<uint64_t>(index.size, uint64_t{indexedClusters(index)} * LargeClusterSize);
}

uint32_t indexedCluster(const ClusterIndex& index, uint32_t k) {
  const ChainRuns& runs = *index.runs;
  size_t run =
      std::upper_bound(runs.starts.begin(), runs.starts.end(), k) - runs.starts.begin() - 1;
  return runs.firsts[run] + (k - runs.starts[run]);
}

int readIndexed(const ClusterIndex& index, uint64_t offset, void* out, uint32_t count) {
  auto* bytes = static_cast<uint8_t*>(out);
  uint32_t clusters = indexedClusters(index);
  while (count > 0) {
    uint64_t at = offset / LargeClusterSize;
    if (at >= clusters) return IndexedReadPastChain;
    const ChainRuns& runs = *index.runs;
    size_t run =
        std::upper_bound(runs.starts.begin(), runs.starts.end(), at) - runs.starts.begin() - 1;
    // The rest of the run lies in one piece on the disk: it is read in one go.
    uint64_t runEnd = run + 1 < runs.starts.size() ? runs.starts[run + 1] : clusters;
    auto within = static_cast<uint32_t>(offset % LargeClusterSize);
    uint32_t cluster = runs.firsts[run] + static_cast<uint32_t>(at - runs.starts[run]);
    uint64_t length = (runEnd - at) * LargeClusterSize - within;
    auto piece = static_cast<uint32_t>(std::min<uint64_t>(length, count));
    uint64_t disk = uint64_t{fs1ClusterSector(cluster)} * SectorSize + within;
    if (readDiskQuietly(disk, bytes, piece) != 0) return IndexedReadFailed;
    bytes += piece;
    offset += piece;
    count -= piece;
  }
  return IndexedReadDone;
}
