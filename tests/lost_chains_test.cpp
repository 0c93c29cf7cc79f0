// Lost chains: only a chain that no record reaches is lost (the index files' chains are
// reached by their records, a chain that runs into a listed file's is not all its own),
// and hostile tables (end marks everywhere, a fan-in of chains) give only what holds
// recordings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/directory_scan.h"
#include "recover/recovery.h"
#include "settings/settings.h"
#include "tests/support/recovery_fixture.h"

namespace {

constexpr uint64_t Cluster = 524288;
constexpr uint64_t Pack = 2048;

// The index files of recordings are hidden in the tree but their chains are reached by
// their records: only a chain no record names is lost.
TEST_F(RecoveryTest, OnlyChainsThatNoRecordReachesAreLost) {
  settings.nameVariant = 0;
  image::DiskImage disk(image::Series::Other);
  disk.addFolder(image::DiskImage::Root, "MEDIA");
  disk.addFile(image::DiskImage::Root, "0000AAAA", "idx", 3000);
  uint32_t listed = disk.addFile(image::DiskImage::Root, "0000AAAA", "str", 2 * Cluster);
  uint32_t lost = disk.allocateChain(2);
  // A chain that runs into a listed file's chain is not lost: its clusters are not
  // all its own.
  uint32_t into = disk.allocateCluster();
  disk.setFat1(into, listed + 1);
  saveDrive(0, disk);
  attach(1);
  ASSERT_EQ(scanDisk(), 0);
  findRecoveries("Searching", &list_);
  ASSERT_EQ(list_.items.size(), 1u);
  EXPECT_EQ(itemClusters(list_.items[0]), (std::vector<uint32_t>{lost, lost + 1}));
  EXPECT_EQ(
      recoveredName(list_.items[0]),
      ("lost-" + std::string(7 - std::to_string(lost).size(), '0') + std::to_string(lost) + ".bin")
          .c_str());
  EXPECT_FALSE(list_.items[0].hasClock);
}

// Hostile tables: every cluster an end mark of its own (a cluster that is a chain of its
// own is carved: one without a pack is nothing), and a fan-in of chains into one
// (walked once: one lost chain, the rest carved).
TEST_F(RecoveryCasesTest, HostileTablesGiveOnlyWhatHoldsRecordings) {
  image::Geometry geometry;
  geometry.fat1Sectors = 40;  // 5,120 clusters
  disk_ = image::DiskImage(image::Series::Other, geometry);
  disk_.addFolder(image::DiskImage::Root, "MEDIA");
  // A fan-in: 1,000 one-cluster chains into one of 3 clusters.
  uint32_t shared = disk_.allocateChain(3);
  for (int i = 0; i < 1000; ++i)
    disk_.setFat1(disk_.allocateCluster(), shared);
  // A lost chain of one cluster that holds a stream.
  uint32_t packed = disk_.allocateChain(1);
  disk_.patch(uint64_t{disk_.fs1ClusterSector(packed)} * 512, recording(0, 100, 50));
  // The rest: end marks.
  uint32_t ends = 0;
  while (disk_.allocateCluster() + 1 < disk_.fs1ClusterCount())
    ++ends;
  ++ends;
  saveDrive(0, disk_);
  attach(1);
  ASSERT_EQ(scanDisk(), 0);
  findRecoveries("Searching", &list_);
  ASSERT_EQ(list_.end, SearchFinished);
  EXPECT_EQ(list_.lostChains, 1u);
  EXPECT_EQ(list_.carvedClusters, 999 + 1 + ends + 0u);
  // The stream of the cluster alone, carved, and the chain into which the first of the
  // fan-in runs.
  ASSERT_EQ(list_.items.size(), 2u) << recoveryTable(list_, "\n");
  EXPECT_EQ(list_.items[0].firstCluster, packed);
  EXPECT_EQ(+list_.items[0].info.size, 100 * Pack);
  EXPECT_EQ(list_.items[1].kind, RecoveredLost);
  EXPECT_EQ(list_.items[1].clusterCount, 4u);
  EXPECT_FALSE(list_.items[1].hasClock);
}

}  // namespace
