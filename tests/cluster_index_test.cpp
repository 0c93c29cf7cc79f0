// A file's clusters found once and read at any place: the chain's order, where a
// damaged chain ends the index, and device errors that fail one read and leave the
// disk open for the next.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "disk/cluster_index.h"
#include "disk/fat.h"
#include "disk/recorder_disk.h"
#include "platform/system.h"
#include "tests/support/engine_test.h"

namespace {

constexpr uint64_t Cluster = 524288;
constexpr uint32_t End = 0x0FFFFFFF;

class ClusterIndexTest : public EngineTest {
 protected:
  // Every cluster the index reaches, in chain order.
  static std::vector<uint32_t> clustersOf(const ClusterIndex& index) {
    std::vector<uint32_t> clusters;
    for (uint32_t k = 0; k < indexedClusters(index); ++k)
      clusters.push_back(indexedCluster(index, k));
    return clusters;
  }

  // The bytes of the file at offset, read through the index.
  static std::vector<uint8_t> read(const ClusterIndex& index, uint64_t offset, uint32_t count,
                                   int expected = IndexedReadDone) {
    std::vector<uint8_t> bytes(count);
    EXPECT_EQ(readIndexed(index, offset, bytes.data(), count), expected)
        << "at " << offset << " for " << count;
    return bytes;
  }
};

// Clusters 0 to 3 of the file hold the pattern of the file's bytes 0, 1, 2 and 3
// clusters on; the chain takes them in the order 0, 2, 1, 3.
TEST_F(ClusterIndexTest, ReadsFollowTheChainAtAnyOffset) {
  image::DiskImage disk;
  const uint64_t size = 3 * Cluster + 1000;
  const uint64_t seed = 7;
  uint32_t first = disk.addFile(image::DiskImage::Root, "Film", "str", size, {}, seed);
  disk.setFat1(first, first + 2);
  disk.setFat1(first + 2, first + 1);
  disk.setFat1(first + 1, first + 3);
  openDisk(disk, false);

  ClusterIndex index;
  indexClusters(first, size, &index);
  EXPECT_EQ(clustersOf(index), (std::vector<uint32_t>{first, first + 2, first + 1, first + 3}));
  EXPECT_EQ(index.runs->firsts.size(), 4u);
  EXPECT_EQ(indexedBytes(index), size);
  // The file's bytes: where each of its clusters' pattern came from.
  std::vector<uint8_t> file(size);
  const uint64_t from[] = {0, 2 * Cluster, Cluster, 3 * Cluster};
  for (int i = 0; i < 4; ++i) {
    uint64_t length = std::min<uint64_t>(Cluster, size - i * Cluster);
    image::fillPattern(seed, from[i], file.data() + i * Cluster, length);
  }

  EXPECT_TRUE(read(index, 0, static_cast<uint32_t>(size)) == file);
  std::mt19937_64 random(42);
  for (int i = 0; i < 200; ++i) {
    uint64_t offset = random() % size;
    auto count =
        static_cast<uint32_t>(std::min<uint64_t>(random() % (Cluster + 5000), size - offset));
    std::vector<uint8_t> got = read(index, offset, count);
    ASSERT_TRUE(std::equal(got.begin(), got.end(), file.begin() + offset)) << offset;
  }
  // Across each joint of two clusters, and the file's last byte.
  for (uint64_t offset : {Cluster - 3, 2 * Cluster - 3, 3 * Cluster - 3, size - 1}) {
    std::vector<uint8_t> got =
        read(index, offset, static_cast<uint32_t>(size - offset > 6 ? 6 : 1));
    EXPECT_TRUE(std::equal(got.begin(), got.end(), file.begin() + offset)) << offset;
  }
}

TEST_F(ClusterIndexTest, DamagedChainEndsTheIndexWhereTheCopyStops) {
  struct Case {
    const char* fault;
    int linkAt;     // the link of the file's cluster linkAt is changed
    int64_t value;  // to this (-1: a free cluster, -2: past FS1)
    int clusters;   // clusters indexed
  } const cases[] = {
      {"whole chain", -1, 0, 4},
      {"chain ends early", 1, End, 2},
      {"link to a free cluster", 1, -1, 2},
      {"link past FS1", 0, -2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    image::DiskImage disk;
    const uint64_t size = 3 * Cluster + 100;
    uint32_t first = disk.addFile(image::DiskImage::Root, "Film", "str", size, {}, 3);
    uint32_t free = disk.allocateCluster();
    disk.setFat1(free, 0);
    if (c.linkAt >= 0) {
      uint32_t value = c.value == -1   ? free
                       : c.value == -2 ? disk.fs1ClusterCount() + 5
                                       : static_cast<uint32_t>(c.value);
      disk.setFat1(first + c.linkAt, value);
    }
    openDisk(disk, false);
    ClusterIndex index;
    indexClusters(first, size, &index);
    ASSERT_EQ(indexedClusters(index), static_cast<uint32_t>(c.clusters));
    uint64_t readable = std::min<uint64_t>(size, c.clusters * Cluster);
    EXPECT_EQ(indexedBytes(index), readable);
    // Every byte up to there reads; the next one does not.
    std::vector<uint8_t> want(8);
    image::fillPattern(3, readable - 8, want.data(), want.size());
    EXPECT_TRUE(read(index, readable - 8, 8) == want);
    if (readable < size) read(index, readable - 4, 8, IndexedReadPastChain);
    resetRecorderDisk();
  }
}

// A chain that comes back to a cluster it has passed ends there, as the copy stops
// there, whatever size the record claims.
TEST_F(ClusterIndexTest, LoopEndsTheIndexAtTheRepeat) {
  image::DiskImage disk;  // a table of 512 clusters
  const uint64_t size = 3 * Cluster + 100;
  uint32_t first = disk.addFile(image::DiskImage::Root, "Film", "str", size, {}, 3);
  disk.setFat1(first + 2, first);
  openDisk(disk, false);
  for (uint64_t claimed : {size, uint64_t{1} << 60}) {
    ClusterIndex index;
    indexClusters(first, claimed, &index);
    EXPECT_EQ(clustersOf(index), (std::vector<uint32_t>{first, first + 1, first + 2}));
    std::vector<uint8_t> want(100);
    image::fillPattern(3, 3 * Cluster - 100, want.data(), want.size());
    EXPECT_TRUE(read(index, 3 * Cluster - 100, 100) == want);
    read(index, 3 * Cluster, 1, IndexedReadPastChain);
  }
}

// Consecutive clusters are one run, however many; files whose chains start at the same
// cluster share the runs while one of them holds them.
TEST_F(ClusterIndexTest, RunsOfConsecutiveClustersAreSharedBetweenFiles) {
  image::Geometry geometry;
  geometry.fat1Sectors = 128;  // 16384 clusters
  image::DiskImage disk(image::Series::Other, geometry);
  const uint64_t size = 6000 * Cluster;
  uint32_t first =
      disk.addFile(image::DiskImage::Root, "Film", "str", size, {}, 5, image::Content::Sparse);
  // One jump in the middle: two runs.
  uint32_t far = disk.allocateChain(3000);
  disk.setFat1(first + 2999, far);
  disk.setFat1(far + 2999, End);
  openDisk(disk, false);

  ClusterIndex one;
  ClusterIndex two;
  ClusterIndex small;
  indexClusters(first, size, &one);
  indexClusters(first, size, &two);
  indexClusters(first, 1000, &small);
  EXPECT_EQ(indexedClusters(one), 6000u);
  EXPECT_EQ(one.runs->firsts, (std::vector<uint32_t>{first, far}));
  EXPECT_EQ(one.runs->starts, (std::vector<uint32_t>{0, 3000}));
  EXPECT_EQ(indexedCluster(one, 2999), first + 2999);
  EXPECT_EQ(indexedCluster(one, 3000), far);
  EXPECT_EQ(indexedCluster(one, 5999), far + 2999);
  EXPECT_EQ(one.runs, two.runs);
  EXPECT_EQ(small.runs, one.runs);
  EXPECT_EQ(indexedBytes(small), 1000u);

  // Once nobody holds them, the next file follows the chain afresh, as far as it needs.
  one = two = small = ClusterIndex{};
  indexClusters(first, Cluster, &small);
  EXPECT_EQ(indexedClusters(small), 1u);
  indexClusters(first, size, &one);
  EXPECT_EQ(indexedClusters(one), 6000u);
  EXPECT_NE(one.runs, small.runs);
}

TEST_F(ClusterIndexTest, EmptyFileOrNoFirstClusterIndexesNothing) {
  image::DiskImage disk;
  uint32_t first = disk.addFile(image::DiskImage::Root, "Film", "str", Cluster, {}, 3);
  openDisk(disk, false);
  ClusterIndex index;
  indexClusters(first, 0, &index);
  EXPECT_EQ(indexedClusters(index), 0u);
  indexClusters(0, Cluster, &index);
  EXPECT_EQ(indexedClusters(index), 0u);
  EXPECT_EQ(indexedBytes(index), 0u);
  read(index, 0, 1, IndexedReadPastChain);
}

// Reads of the device fail while its position lies in [gBadFrom, gBadTo).
uint64_t gPosition = 0;
uint64_t gBadFrom = 0;
uint64_t gBadTo = 0;
int (*gRealSeek)(OsHandle, uint64_t) = nullptr;
int (*gRealRead)(OsHandle, void*, uint32_t, uint32_t*) = nullptr;
int trackSeek(OsHandle file, uint64_t offset) {
  gPosition = offset;
  return gRealSeek(file, offset);
}
int failingRead(OsHandle file, void* buffer, uint32_t size, uint32_t* done) {
  if (gPosition < gBadTo && gPosition + size > gBadFrom) {
    *done = 0;
    return -1;
  }
  gPosition += size;
  return gRealRead(file, buffer, size, done);
}

TEST_F(ClusterIndexTest, DeviceErrorFailsThatReadOnlyAndKeepsTheDiskOpen) {
  image::DiskImage disk;
  const uint64_t size = 2 * Cluster;
  uint32_t first = disk.addFile(image::DiskImage::Root, "Film", "str", size, {}, 9);
  openDisk(disk, false);
  ClusterIndex index;
  indexClusters(first, size, &index);
  gRealSeek = sys.seekFile;
  gRealRead = sys.readFile;
  sys.seekFile = trackSeek;
  sys.readFile = failingRead;
  // One bad sector in the second cluster.
  gBadFrom = uint64_t{disk.fs1ClusterSector(first + 1)} * 512 + 4096;
  gBadTo = gBadFrom + 512;

  read(index, Cluster, 8192, IndexedReadFailed);
  EXPECT_FALSE(diskLost());
  EXPECT_TRUE(fake::boxes.empty());
  std::vector<uint8_t> want(4096);
  image::fillPattern(9, Cluster, want.data(), want.size());
  EXPECT_TRUE(read(index, Cluster, 4096) == want);
  // The same bytes read again once the sector answers.
  gBadFrom = gBadTo = 0;
  want.resize(8192);
  image::fillPattern(9, Cluster, want.data(), want.size());
  EXPECT_TRUE(read(index, Cluster, 8192) == want);
}

}  // namespace
