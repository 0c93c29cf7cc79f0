// A file's FS1 clusters in file order, so that the cluster of any byte of the file is
// found with a short walk; and reads of the file's bytes through that index which tell
// the user nothing and leave the device open, whatever fails (readDiskQuietly; the
// caller answers for the error). A file that is read many times at any place (a
// mounted disk) uses these; the copy reads a file once, front to back, along the chain.
//
// The index of a chain keeps its cluster at every IndexMarkSpacing-th place (a mark),
// found by following the chain once through FAT 1 when the file is opened; the cluster
// at any other place is found by following FAT 1 (in memory) from the mark before it,
// so a read at any place follows fewer than IndexMarkSpacing entries. Where the last
// read ended is kept too: a read that goes on from there follows one entry a cluster.
// An index costs 4 bytes for every IndexMarkSpacing clusters whatever the chain's
// fragmentation; files whose chains start at the same cluster share the marks while
// any of them is open.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// Places of the chain between two marks.
inline constexpr uint32_t IndexMarkSpacing = 256;

// The marks of a chain: marks[i] is the cluster at place i * IndexMarkSpacing.
struct ChainMarks {
  uint32_t generation = 0;  // of the chain map the marks were made from
  uint32_t clusters = 0;    // places the marks reach: the last mark is below this
  std::vector<uint32_t> marks;
};

// The clusters of a file no chain holds (a recovered recording), as runs of consecutive
// clusters.
struct ListedRuns {
  std::vector<uint32_t> firsts;  // each run's first cluster
  std::vector<uint32_t> starts;  // the place in the file of each run's first cluster
};

struct ClusterIndex {
  uint64_t size = 0;                        // the file's size
  uint32_t clusters = 0;                    // the clusters the index reaches
  std::shared_ptr<const ChainMarks> marks;  // of a chain
  std::shared_ptr<const ListedRuns> runs;   // or of listed clusters
  // The place and cluster where the last look-up ended (cursorCluster 0: none).
  uint32_t cursorPlace = 0;
  uint32_t cursorCluster = 0;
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
uint32_t indexedCluster(ClusterIndex& index, uint32_t k);

// FAT 1 entries followed by the indexes so far, opening included: what a look-up costs.
uint64_t indexSteps();

// Outcomes of a read through the index.
enum IndexedRead {
  IndexedReadDone = 0,
  IndexedReadPastChain = -1,  // a byte asked for lies beyond the clusters the chain gives
                              // (or FAT 1 was loaded again since the index was made)
  IndexedReadFailed = -2,     // the device refused the read or gave less (sys.lastError)
};

// Reads count bytes of the file from offset into out; offset + count must not pass
// the file's size. One of IndexedRead.
int readIndexed(ClusterIndex& index, uint64_t offset, void* out, uint32_t count);
