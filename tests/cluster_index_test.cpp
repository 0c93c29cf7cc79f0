// A file's clusters found once and read at any place: the chain's order, where a
// damaged chain ends the index, what a look-up costs on a scattered chain, and device
// errors that fail one read and leave the disk open for the next.
#include <gtest/gtest.h>

#include <algorithm>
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
  static std::vector<uint32_t> clustersOf(ClusterIndex& index) {
    std::vector<uint32_t> clusters;
    for (uint32_t k = 0; k < indexedClusters(index); ++k)
      clusters.push_back(indexedCluster(index, k));
    return clusters;
  }

  // The bytes of the file at offset, read through the index.
  static std::vector<uint8_t> read(ClusterIndex& index, uint64_t offset, uint32_t count,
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
  EXPECT_EQ(index.marks->marks, std::vector<uint32_t>{first});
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

// Files whose chains start at the same cluster share the marks while one of them holds
// them; a mark every IndexMarkSpacing clusters, however the chain runs.
TEST_F(ClusterIndexTest, MarksAreSharedBetweenFiles) {
  image::Geometry geometry;
  geometry.fat1Sectors = 128;  // 16384 clusters
  image::DiskImage disk(image::Series::Other, geometry);
  const uint64_t size = 6000 * Cluster;
  uint32_t first =
      disk.addFile(image::DiskImage::Root, "Film", "str", size, {}, 5, image::Content::Sparse);
  // One jump in the middle.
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
  ASSERT_EQ(one.marks->marks.size(), (6000 + IndexMarkSpacing - 1) / IndexMarkSpacing);
  EXPECT_EQ(one.marks->marks[1], first + IndexMarkSpacing);
  EXPECT_EQ(one.marks->marks[3000 / IndexMarkSpacing + 1],
            far + (3000 / IndexMarkSpacing + 1) * IndexMarkSpacing - 3000);
  EXPECT_EQ(indexedCluster(one, 2999), first + 2999);
  EXPECT_EQ(indexedCluster(one, 3000), far);
  EXPECT_EQ(indexedCluster(one, 5999), far + 2999);
  EXPECT_EQ(one.marks, two.marks);
  EXPECT_EQ(small.marks, one.marks);
  EXPECT_EQ(indexedBytes(small), 1000u);

  // Once nobody holds them, the next file follows the chain afresh, as far as it needs.
  one = two = small = ClusterIndex{};
  indexClusters(first, Cluster, &small);
  EXPECT_EQ(indexedClusters(small), 1u);
  indexClusters(first, size, &one);
  EXPECT_EQ(indexedClusters(one), 6000u);
  EXPECT_NE(one.marks, small.marks);
}

// A table that is one scrambled cycle through all its clusters, and a record that claims
// 2^42 bytes on it: the index reaches the whole cycle and keeps only its marks; a read
// anywhere follows fewer than IndexMarkSpacing entries for its first cluster and one for
// each cluster after it, and a read front to back one entry a cluster.
TEST_F(ClusterIndexTest, ScatteredChainCostsABoundedWalkPerRead) {
  image::Geometry geometry;
  geometry.fat1Sectors = 128;  // 16384 clusters
  image::DiskImage disk(image::Series::Other, geometry);
  const uint32_t count = disk.fs1ClusterCount();
  std::vector<uint32_t> cycle;
  for (uint32_t cluster = 2; cluster < count; ++cluster)
    cycle.push_back(cluster);
  std::shuffle(cycle.begin() + 1, cycle.end(), std::mt19937(11));
  for (size_t k = 0; k < cycle.size(); ++k)
    disk.setFat1(cycle[k], cycle[(k + 1) % cycle.size()]);
  image::Record record;
  image::putName(record, image::Series::Other, image::utf16("Film"), u"str");
  image::putKind(record, 0x20);
  image::putFirstCluster(record, cycle[0]);
  image::putSize(record, uint64_t{1} << 42);
  disk.addRecord(image::DiskImage::Root, record);
  openDisk(disk, false);

  ClusterIndex index;
  indexClusters(cycle[0], uint64_t{1} << 42, &index);
  const auto clusters = static_cast<uint32_t>(cycle.size());
  ASSERT_EQ(indexedClusters(index), clusters);
  EXPECT_EQ(index.marks->marks.size(), (clusters + IndexMarkSpacing - 1) / IndexMarkSpacing);
  for (uint32_t k : {0u, 1u, 255u, 256u, 257u, clusters / 2, clusters - 1})
    EXPECT_EQ(indexedCluster(index, k), cycle[k]) << k;

  std::mt19937_64 random(3);
  std::vector<uint8_t> bytes(2 * Cluster + 4096);
  for (int i = 0; i < 200; ++i) {
    uint64_t offset = random() % (uint64_t{clusters} * Cluster - bytes.size());
    auto length = static_cast<uint32_t>(1 + random() % bytes.size());
    uint64_t before = indexSteps();
    ASSERT_EQ(readIndexed(index, offset, bytes.data(), length), IndexedReadDone);
    uint64_t touched = (offset + length - 1) / Cluster - offset / Cluster + 1;
    ASSERT_LT(indexSteps() - before, IndexMarkSpacing + touched) << offset;
  }
  uint64_t before = indexSteps();
  const uint32_t span = 3 * IndexMarkSpacing;
  for (uint64_t offset = 0; offset < span * Cluster; offset += 128 * 1024)
    ASSERT_EQ(readIndexed(index, offset, bytes.data(), 128 * 1024), IndexedReadDone);
  EXPECT_LE(indexSteps() - before, span);
  // Beyond the cycle nothing is read, whatever the record claims.
  EXPECT_EQ(readIndexed(index, uint64_t{clusters} * Cluster, bytes.data(), 1),
            IndexedReadPastChain);
}

// An index made before FAT 1 was loaded again reads nothing.
TEST_F(ClusterIndexTest, IndexOfAnEarlierTableReadsNothing) {
  image::DiskImage disk;
  uint32_t first = disk.addFile(image::DiskImage::Root, "Film", "str", Cluster, {}, 3);
  openDisk(disk, false);
  ClusterIndex index;
  indexClusters(first, Cluster, &index);
  read(index, 0, 16);
  resetRecorderDisk();
  read(index, 0, 16, IndexedReadPastChain);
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
