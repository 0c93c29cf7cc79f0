// A file's clusters found once and read at any place: the chain's order, where a
// damaged chain ends the index, and device errors that fail one read and leave the
// disk open for the next.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "disk/cluster_index.h"
#include "disk/recorder_disk.h"
#include "platform/system.h"
#include "tests/support/engine_test.h"

namespace {

constexpr uint64_t Cluster = 524288;
constexpr uint32_t End = 0x0FFFFFFF;

class ClusterIndexTest : public EngineTest {
 protected:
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
  EXPECT_EQ(index.clusters, (std::vector<uint32_t>{first, first + 2, first + 1, first + 3}));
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
    ASSERT_EQ(index.clusters.size(), static_cast<size_t>(c.clusters));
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

// The copy goes round a loop and writes its clusters again; so do reads through the
// index, up to as many clusters as the table has, whatever size the record claims.
TEST_F(ClusterIndexTest, LoopIsFollowedAsTheCopyFollowsIt) {
  image::DiskImage disk;  // a table of 512 clusters
  const uint64_t size = 3 * Cluster + 100;
  uint32_t first = disk.addFile(image::DiskImage::Root, "Film", "str", size, {}, 3);
  disk.setFat1(first + 2, first);
  openDisk(disk, false);
  ClusterIndex index;
  indexClusters(first, size, &index);
  EXPECT_EQ(index.clusters, (std::vector<uint32_t>{first, first + 1, first + 2, first}));
  std::vector<uint8_t> want(100);
  image::fillPattern(3, 0, want.data(), want.size());
  EXPECT_TRUE(read(index, 3 * Cluster, 100) == want);

  indexClusters(first, uint64_t{1} << 60, &index);
  EXPECT_EQ(index.clusters.size(), disk.fs1ClusterCount());
  EXPECT_EQ(index.clusters.back(), first + (disk.fs1ClusterCount() - 1) % 3);
  read(index, uint64_t{disk.fs1ClusterCount()} * Cluster, 1, IndexedReadPastChain);
}

TEST_F(ClusterIndexTest, EmptyFileOrNoFirstClusterIndexesNothing) {
  image::DiskImage disk;
  uint32_t first = disk.addFile(image::DiskImage::Root, "Film", "str", Cluster, {}, 3);
  openDisk(disk, false);
  ClusterIndex index;
  indexClusters(first, 0, &index);
  EXPECT_TRUE(index.clusters.empty());
  indexClusters(0, Cluster, &index);
  EXPECT_TRUE(index.clusters.empty());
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
