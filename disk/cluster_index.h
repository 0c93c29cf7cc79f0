// A file's FS1 clusters in file order, found once by following its chain through
// FAT 1 as the copy follows it, so that the cluster of any byte of the file is one
// look-up; and reads of the file's bytes through that index which tell the user
// nothing and leave the device open, whatever fails (readDiskQuietly; the caller
// answers for the error). A file that is read many times at any place (a mounted disk)
// uses these; the copy reads a file once, front to back, along the chain.
//
// The clusters are kept as runs of consecutive clusters, so an index costs a few bytes
// for every fragment of the file, not for every cluster; files whose chains start at
// the same cluster share one index while any of them is open.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// The first clusters of a chain as runs of consecutive clusters.
struct ChainRuns {
  std::vector<uint32_t> firsts;  // each run's first cluster
  std::vector<uint32_t> starts;  // the place in the chain of each run's first cluster
  uint32_t clusters = 0;         // in all
};

struct ClusterIndex {
  uint64_t size = 0;  // the file's size
  std::shared_ptr<const ChainRuns> runs;
};

// Follows the chain from firstCluster for the clusters that size bytes take, as the
// copy follows it: it stops at the first cluster the copy refuses (the chain's end, a
// cluster outside FS1, a free cluster, a cluster the chain has passed), whatever size a
// damaged record claims. Needs FAT 1 and its chain map.
void indexClusters(uint32_t firstCluster, uint64_t size, ClusterIndex* index);

// The index of a file whose clusters are known without a chain (a recovered recording).
void indexClusterList(const std::vector<uint32_t>& clusters, uint64_t size, ClusterIndex* index);

// The clusters the index reaches, and the bytes of the file they give: its size or less.
uint32_t indexedClusters(const ClusterIndex& index);
uint64_t indexedBytes(const ClusterIndex& index);
// The cluster at place k of the chain (k below indexedClusters).
uint32_t indexedCluster(const ClusterIndex& index, uint32_t k);

// Outcomes of a read through the index.
enum IndexedRead {
  IndexedReadDone = 0,
  IndexedReadPastChain = -1,  // a byte asked for lies beyond the clusters the chain gives
  IndexedReadFailed = -2,     // the device refused the read or gave less (sys.lastError)
};

// Reads count bytes of the file from offset into out; offset + count must not pass
// the file's size. One of IndexedRead.
int readIndexed(const ClusterIndex& index, uint64_t offset, void* out, uint32_t count);
