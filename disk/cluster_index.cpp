#include "disk/cluster_index.h"

#include <algorithm>
#include <map>

#include "disk/chain_map.h"
#include "disk/fat.h"
#include "disk/recorder_disk.h"

namespace {

// The marks in use, by their chain's first cluster, for the chain map they were made
// from. An entry leaves when the last index that holds its marks lets them go, so the
// map is as small as what is open.
struct SharedMarks {
  std::weak_ptr<const ChainMarks> marks;
  bool complete = false;  // the walk stopped where the chain stops, not at a size
};
std::map<uint32_t, SharedMarks> gShared;
uint32_t gSharedGeneration = 0;
uint64_t gSteps = 0;

// Follows the chain from firstCluster for at most needed clusters, keeping every
// IndexMarkSpacing-th cluster. complete tells whether the chain stopped the walk.
// Frees marks made for the chain from first, and forgets their entry.
struct ForgetMarks {
  uint32_t first;
  void operator()(ChainMarks* marks) const {
    auto found = gShared.find(first);
    if (found != gShared.end() && found->second.marks.expired()) gShared.erase(found);
    delete marks;
  }
};

std::shared_ptr<const ChainMarks> followChain(uint32_t firstCluster, uint32_t needed,
                                              bool* complete) {
  std::shared_ptr<ChainMarks> marks(new ChainMarks, ForgetMarks{firstCluster});
  marks->generation = chainMapGeneration();
  ChainFate fate = chainFate(firstCluster);
  const FatTable& fat = recorderDisk.fat1;
  uint32_t cluster = firstCluster;
  uint32_t place = 0;
  *complete = false;
  for (; place < needed; ++place) {
    if (chainStopBefore(cluster, place, fate) != 0) {
      *complete = true;
      break;
    }
    if (place % IndexMarkSpacing == 0) marks->marks.push_back(cluster);
    cluster = fatEntry(fat, cluster);
  }
  gSteps += place;
  marks->clusters = place;
  marks->marks.shrink_to_fit();
  return marks;
}

bool isStale(const ClusterIndex& index) {
  return index.marks &&
         (index.marks->generation != chainMapGeneration() || !recorderDisk.fat1.bytes);
}

// The cluster at place (below index.clusters), from the mark before it or from where the
// last look-up ended, whichever is nearer; the look-up then ends there.
uint32_t clusterAt(ClusterIndex& index, uint32_t place) {
  if (index.runs) {
    const ListedRuns& runs = *index.runs;
    size_t run =
        std::upper_bound(runs.starts.begin(), runs.starts.end(), place) - runs.starts.begin() - 1;
    return runs.firsts[run] + (place - runs.starts[run]);
  }
  uint32_t from = place / IndexMarkSpacing * IndexMarkSpacing;
  uint32_t cluster = index.marks->marks[place / IndexMarkSpacing];
  if (index.cursorCluster != 0 && index.cursorPlace <= place && index.cursorPlace > from) {
    from = index.cursorPlace;
    cluster = index.cursorCluster;
  }
  const FatTable& fat = recorderDisk.fat1;
  gSteps += place - from;
  for (; from < place; ++from)
    cluster = fatEntry(fat, cluster);
  index.cursorPlace = place;
  index.cursorCluster = cluster;
  return cluster;
}

}  // namespace

void indexClusters(uint32_t firstCluster, uint64_t size, ClusterIndex* index) {
  *index = ClusterIndex{};
  index->size = size;
  // No chain gives more clusters than the table has: a larger claim is cut to that.
  uint64_t limit = recorderDisk.fat1.bytes ? recorderDisk.fat1.count : 0;
  auto needed = static_cast<uint32_t>(std::min(largeClustersOf(size), limit));
  if (needed == 0) return;
  // Marks of a table loaded before are not shared any more.
  if (gSharedGeneration != chainMapGeneration()) {
    gShared.clear();
    gSharedGeneration = chainMapGeneration();
  }
  auto found = gShared.find(firstCluster);
  if (found != gShared.end()) {
    std::shared_ptr<const ChainMarks> shared = found->second.marks.lock();
    // Marks that reach as far as this file needs, or as far as the chain goes, serve it.
    if (shared && (shared->clusters >= needed || found->second.complete)) {
      index->marks = std::move(shared);
      index->clusters = std::min(needed, index->marks->clusters);
      return;
    }
  }
  bool complete = false;
  index->marks = followChain(firstCluster, needed, &complete);
  index->clusters = index->marks->clusters;
  gShared[firstCluster] = {index->marks, complete};
}

void indexClusterList(const std::vector<uint32_t>& clusters, uint64_t size, ClusterIndex* index) {
  *index = ClusterIndex{};
  index->size = size;
  auto runs = std::make_shared<ListedRuns>();
  for (uint32_t place = 0; place < clusters.size(); ++place) {
    uint32_t cluster = clusters[place];
    if (runs->firsts.empty() || cluster != runs->firsts.back() + (place - runs->starts.back())) {
      runs->firsts.push_back(cluster);
      runs->starts.push_back(place);
    }
  }
  index->clusters = static_cast<uint32_t>(clusters.size());
  index->runs = std::move(runs);
}

uint32_t indexedClusters(const ClusterIndex& index) {
  return index.clusters;
}

uint64_t indexedBytes(const ClusterIndex& index) {
  return std::min<uint64_t>(index.size, uint64_t{index.clusters} * LargeClusterSize);
}

uint32_t indexedCluster(ClusterIndex& index, uint32_t k) {
  return clusterAt(index, k);
}

uint64_t indexSteps() {
  return gSteps;
}

int readIndexed(ClusterIndex& index, uint64_t offset, void* out, uint32_t count) {
  if (count > 0 && isStale(index)) return IndexedReadPastChain;
  auto* bytes = static_cast<uint8_t*>(out);
  while (count > 0) {
    uint64_t at = offset / LargeClusterSize;
    if (at >= index.clusters) return IndexedReadPastChain;
    auto place = static_cast<uint32_t>(at);
    uint32_t cluster = clusterAt(index, place);
    auto within = static_cast<uint32_t>(offset % LargeClusterSize);
    uint64_t length = LargeClusterSize - within;
    // Clusters that follow each other on the disk are read in one go.
    for (uint32_t last = cluster; length < count && place + 1 < index.clusters; ++place) {
      uint32_t next = clusterAt(index, place + 1);
      if (next != last + 1) break;
      last = next;
      length += LargeClusterSize;
    }
    auto piece = static_cast<uint32_t>(std::min<uint64_t>(length, count));
    uint64_t disk = uint64_t{fs1ClusterSector(cluster)} * SectorSize + within;
    if (readDiskQuietly(disk, bytes, piece) != 0) return IndexedReadFailed;
    bytes += piece;
    offset += piece;
    count -= piece;
  }
  return IndexedReadDone;
}
