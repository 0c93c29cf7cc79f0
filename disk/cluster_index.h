// A file's FS1 clusters in file order, found once by following its chain through
// FAT 1 as the copy follows it, so that the cluster of any byte of the file is one
// look-up; and reads of the file's bytes through that index which tell the user
// nothing and leave the device open, whatever fails (readDiskQuietly; the caller
// answers for the error). A file that is read many times at any place (a mounted disk) uses these;
// the copy reads a file once, front to back, along the chain.
#pragma once

#include <cstdint>
#include <vector>

struct ClusterIndex {
  uint64_t size = 0;               // the file's size
  std::vector<uint32_t> clusters;  // the chain's clusters for the first bytes of the file
};

// Follows the chain from firstCluster for the clusters that size bytes take, as the
// copy follows it: it stops at the first link the copy refuses (the chain's end, a
// cluster outside FS1, a free cluster) and goes round a loop as the copy does, but
// takes no more clusters than the table has (more can only repeat). Needs FAT 1.
void indexClusters(uint32_t firstCluster, uint64_t size, ClusterIndex* index);

// The bytes of the file that the index reaches: the file's size or less.
uint64_t indexedBytes(const ClusterIndex& index);

// Outcomes of a read through the index.
enum IndexedRead {
  IndexedReadDone = 0,
  IndexedReadPastChain = -1,  // a byte asked for lies beyond the clusters the chain gives
  IndexedReadFailed = -2,     // the device refused the read or gave less (sys.lastError)
};

// Reads count bytes of the file from offset into out; offset + count must not pass
// the file's size. One of IndexedRead.
int readIndexed(const ClusterIndex& index, uint64_t offset, void* out, uint32_t count);
