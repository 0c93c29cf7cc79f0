#include "disk/cluster_index.h"

#include <algorithm>

#include "disk/fat.h"
#include "disk/recorder_disk.h"

namespace {

// Clusters the copy reads: inside FS1 and inside the loaded table.
uint32_t clusterLimit() {
  const RecorderDisk& disk = recorderDisk;
  if (!disk.fat1.bytes) return 0;
  return std::min(disk.fs1ClusterCount, disk.fat1.count);
}

}  // namespace

void indexClusters(uint32_t firstCluster, uint64_t size, ClusterIndex* index) {
  index->size = size;
  index->clusters.clear();
  uint32_t limit = clusterLimit();
  uint64_t needed = largeClustersOf(size);
  // A chain longer than the table has clusters can only go round a loop again: the
  // index stops there, whatever size a damaged record claims.
  needed = std::min<uint64_t>(needed, limit);
  uint32_t cluster = firstCluster;
  for (uint64_t i = 0; i < needed; ++i) {
    if (cluster == 0 || cluster >= limit) break;
    if (fatEntry(recorderDisk.fat1, cluster) == FatFree) break;
    index->clusters.push_back(cluster);
    cluster = fatEntry(recorderDisk.fat1, cluster);
  }
}

uint64_t indexedBytes(const ClusterIndex& index) {
  return std::min<uint64_t>(index.size, uint64_t{index.clusters.size()} * LargeClusterSize);
}

int readIndexed(const ClusterIndex& index, uint64_t offset, void* out, uint32_t count) {
  auto* bytes = static_cast<uint8_t*>(out);
  while (count > 0) {
    uint64_t at = offset / LargeClusterSize;
    if (at >= index.clusters.size()) return IndexedReadPastChain;
    auto within = static_cast<uint32_t>(offset % LargeClusterSize);
    uint32_t cluster = index.clusters[at];
    // Clusters that follow each other on the disk are read in one go.
    uint64_t length = LargeClusterSize - within;
    for (uint64_t next = at + 1; length < count && next < index.clusters.size() &&
                                 index.clusters[next] == index.clusters[next - 1] + 1;
         ++next)
      length += LargeClusterSize;
    auto piece = static_cast<uint32_t>(std::min<uint64_t>(length, count));
    uint64_t disk = uint64_t{fs1ClusterSector(cluster)} * SectorSize + within;
    if (readDiskQuietly(disk, bytes, piece) != 0) return IndexedReadFailed;
    bytes += piece;
    offset += piece;
    count -= piece;
  }
  return IndexedReadDone;
}
