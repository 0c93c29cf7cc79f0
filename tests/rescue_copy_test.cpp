// Rescue copies: unreadable sectors become zeros in the copy and the copy goes on;
// the holes are reported as byte ranges of the copy and listed in NAME.bad; a disk
// that stops answering ends the copy; without the rescue option a failed read ends
// the file and closes the disk as before.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "catalogue/tree_control.h"
#include "copy/copy_commands.h"
#include "copy/copy_options.h"
#include "copy/rescue.h"
#include "copy/target_file.h"
#include "disk/recorder_disk.h"
#include "disk/rescue_read.h"
#include "platform/system.h"
#include "tests/support/copy_fixture.h"
#include "tests/support/failing_reads.h"

namespace {

constexpr uint64_t Cluster = 524288;
constexpr uint64_t Sector = 512;

class RescueCopyTest : public CopyTest {
 protected:
  void SetUp() override {
    CopyTest::SetUp();
    target_ = join(folder(), "Film.vro");
  }

  // A recording of size bytes on a fresh disk, opened with failing reads installed;
  // returns the first sector of its first cluster.
  uint64_t openFile(uint64_t size, uint64_t seed = 31) {
    image::Geometry geometry;
    geometry.fat1Sectors = 2;
    image::DiskImage disk(image::Series::Other, geometry);
    first_ = disk.addFile(image::DiskImage::Root, "F", "vro", size, {}, seed);
    size_ = size;
    seed_ = seed;
    openDisk(disk);
    faulty::install();
    return disk.fs1ClusterSector(first_);
  }

  int copy(bool rescue) {
    copyOptions.rescue = rescue;
    TreeItem root = addFolder(NoItem, "HDD_LG");
    tree().select(addFile(root, "Film.vro", first_, size_));
    fake::targets.savePaths.push_back(target_);
    return copyCommand();
  }

  // The copy holds the pattern outside the holes and zeros in them.
  void expectCopyWithHoles(const std::vector<ByteRange>& holes) {
    std::vector<uint8_t> want(size_);
    image::fillPattern(seed_, 0, want.data(), want.size());
    for (const ByteRange& hole : holes) {
      for (uint64_t i = hole.first; i <= hole.last; ++i)
        want[i] = 0;
    }
    std::vector<uint8_t> got = readBytes(target_);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      ASSERT_EQ(got[i], want[i]) << "at byte " << i;
    }
  }

  std::string target_;
  uint32_t first_ = 0;
  uint64_t size_ = 0;
  uint64_t seed_ = 0;
};

struct HoleCase {
  const char* name;
  uint64_t size;
  std::vector<std::pair<uint64_t, uint64_t>> badSectors;  // first and count, from the file's start
  std::vector<ByteRange> holes;
};

class RescueCopyHoleTest : public RescueCopyTest, public testing::WithParamInterface<HoleCase> {};

TEST_P(RescueCopyHoleTest, UnreadableSectorsAreZerosAndTheirRangesAreReportedExactly) {
  const HoleCase& c = GetParam();
  uint64_t start = openFile(c.size);
  for (const auto& [first, count] : c.badSectors)
    faulty::addBadSectors(start + first, count);
  ASSERT_EQ(copy(true), 0);
  EXPECT_TRUE(fake::boxes.empty()) << fake::boxTexts().front();
  expectCopyWithHoles(c.holes);
  ASSERT_EQ(damagedCopies().size(), 1u);
  EXPECT_EQ(damagedCopies()[0].path, target_);
  const std::vector<ByteRange>& holes = damagedCopies()[0].holes;
  ASSERT_EQ(holes.size(), c.holes.size());
  for (size_t i = 0; i < holes.size(); ++i) {
    EXPECT_EQ(holes[i].first, c.holes[i].first);
    EXPECT_EQ(holes[i].last, c.holes[i].last);
  }
  std::string lines;
  for (const ByteRange& hole : c.holes)
    lines += std::to_string(hole.first) + "-" + std::to_string(hole.last) + sys.lineEnd;
  std::vector<uint8_t> list = readBytes(target_ + ".bad");
  EXPECT_EQ(std::string(list.begin(), list.end()), lines);
  // The disk stays open, and every bad sector the file needs was tried alone a
  // bounded number of times; the others not at all.
  EXPECT_NE(recorderDisk.device, NoHandle);
  uint64_t needed = (c.size + Sector - 1) / Sector;
  for (uint64_t sector : faulty::faults.bad) {
    int tries = faulty::faults.tries[sector];
    EXPECT_EQ(tries, sector < start + needed ? RescueSectorTries : 0) << sector - start;
  }
}

INSTANTIATE_TEST_SUITE_P(
    , RescueCopyHoleTest,
    testing::Values(
        HoleCase{"ASingleBadSector",
                 3 * Cluster,
                 {{1024 + 5, 1}},
                 {{Cluster + 5 * Sector, Cluster + 6 * Sector - 1}}},
        HoleCase{"AWholeBadCluster", 3 * Cluster, {{1024, 1024}}, {{Cluster, 2 * Cluster - 1}}},
        HoleCase{
            "ARunOfBadClusters", 6 * Cluster, {{1024, 3 * 1024}}, {{Cluster, 4 * Cluster - 1}}},
        HoleCase{"HolesMeetingAcrossAClustersEdge",
                 3 * Cluster,
                 {{1023, 2}},
                 {{Cluster - Sector, Cluster + Sector - 1}}},
        HoleCase{"TwoHolesApart",
                 3 * Cluster,
                 {{0, 1}, {2047, 1}},
                 {{0, Sector - 1}, {2 * Cluster - Sector, 2 * Cluster - 1}}},
        // Sector 1 of the last cluster is partly the file's; sector 5 lies past its end.
        HoleCase{"TheLastPartialCluster",
                 2 * Cluster + 1000,
                 {{2048 + 1, 1}, {2048 + 5, 1}},
                 {{2 * Cluster + Sector, 2 * Cluster + 999}}},
        HoleCase{"AFileThatEndsInsideABadSector", 1000, {{1, 1}}, {{512, 999}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A broken chain in a rescue copy: the clusters before the break are kept, the rest of
// the file is a hole of zeros, and the chain's message is shown.
struct BrokenChainCase {
  const char* name;
  uint32_t linkAt;  // the entry of this cluster of the file is changed
  bool loop;        // to the file's first cluster; otherwise to the end mark
  const char* message;
};

class RescueCopyBrokenChainTest : public RescueCopyTest,
                                  public testing::WithParamInterface<BrokenChainCase> {};

TEST_P(RescueCopyBrokenChainTest, BrokenChainKeepsWhatCameBeforeTheBreak) {
  const BrokenChainCase& c = GetParam();
  image::DiskImage disk;
  size_ = 4 * Cluster + 1000;
  seed_ = 8;
  first_ = disk.addFile(image::DiskImage::Root, "F", "vro", size_, {}, seed_);
  disk.setFat1(first_ + c.linkAt, c.loop ? first_ : 0x0FFFFFFF);
  openDisk(disk);
  ASSERT_EQ(copy(true), 0);
  EXPECT_EQ(fake::boxTexts(), std::vector<std::string>{c.message});
  uint64_t kept = (c.linkAt + 1) * Cluster;
  expectCopyWithHoles({{kept, size_ - 1}});
  ASSERT_EQ(damagedCopies().size(), 1u);
  ASSERT_EQ(damagedCopies()[0].holes.size(), 1u);
  EXPECT_EQ(damagedCopies()[0].holes[0].first, kept);
  EXPECT_EQ(damagedCopies()[0].holes[0].last, size_ - 1);
}

INSTANTIATE_TEST_SUITE_P(
    , RescueCopyBrokenChainTest,
    testing::Values(BrokenChainCase{"ComesBackToItsFirstCluster", 1, true,
                                    "Number of cluster exceeds admissible value."},
                    BrokenChainCase{"EndsEarly", 0, false,
                                    "The attribute of the end of clusters is unexpectedly found."}),
    [](const auto& info) { return std::string(info.param.name); });

// The sector fails as many times as the parameter says.
class RescueCopyLastTryTest : public RescueCopyTest, public testing::WithParamInterface<int> {};

TEST_P(RescueCopyLastTryTest, SectorThatReadsOnItsLastTryLeavesNoHole) {
  int failures = GetParam();
  uint64_t start = openFile(2 * Cluster);
  // The whole cluster's read is the first failure.
  faulty::faults.flaky[start + 7] = failures;
  std::string stale = target_ + ".bad";
  std::ofstream(stale) << "0-511\n";
  ASSERT_EQ(copy(true), 0);
  bool damaged = failures > RescueSectorTries;
  EXPECT_EQ(damagedCopies().size(), damaged ? 1u : 0u);
  if (damaged) {
    expectCopyWithHoles({{7 * Sector, 8 * Sector - 1}});
  } else {
    expectCopyWithHoles({});
    // The list of an earlier damaged copy goes with it.
    EXPECT_FALSE(exists(stale));
  }
}

INSTANTIATE_TEST_SUITE_P(, RescueCopyLastTryTest,
                         testing::Values(RescueSectorTries, RescueSectorTries + 1),
                         [](const auto& info) {
                           return info.param > RescueSectorTries ? "FailsEveryTry"
                                                                 : "ReadsOnTheLastTry";
                         });

TEST_F(RescueCopyTest, WithoutRescueAFailedReadEndsTheFileAndClosesTheDisk) {
  uint64_t start = openFile(3 * Cluster);
  faulty::addBadSectors(start + 1024 + 5, 1);
  EXPECT_EQ(copy(false), -1);
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(fake::boxes[0].text.rfind("Error at reading of cluster.", 0), 0u);
  EXPECT_EQ(recorderDisk.device, NoHandle);
  EXPECT_FALSE(exists(target_));
  EXPECT_FALSE(exists(target_ + ".bad"));
  EXPECT_TRUE(damagedCopies().empty());
}

TEST_F(RescueCopyTest, FolderCopyGoesOnPastADamagedFile) {
  image::DiskImage disk;
  uint32_t bad = disk.addFile(image::DiskImage::Root, "A", "vro", 2 * Cluster, {}, 1);
  uint32_t good = disk.addFile(image::DiskImage::Root, "B", "vro", 2 * Cluster + 77, {}, 2);
  openDisk(disk);
  faulty::install();
  faulty::addBadSectors(disk.fs1ClusterSector(bad), 1024);
  copyOptions.rescue = true;
  TreeItem root = addFolder(NoItem, "HDD_LG");
  TreeItem media = addFolder(root, "MEDIA");
  addFile(media, "A.vro", bad, 2 * Cluster);
  addFile(media, "B.vro", good, 2 * Cluster + 77);
  tree().select(media);
  std::string base = folder();
  fake::targets.folders.push_back(base);
  ASSERT_EQ(copyCommand(), 0);
  std::string copied = join(base, "MEDIA");
  EXPECT_TRUE(holdsPattern(join(copied, "B.vro"), 2, 2 * Cluster + 77));
  EXPECT_FALSE(exists(join(copied, "B.vro.bad")));
  ASSERT_EQ(damagedCopies().size(), 1u);
  EXPECT_EQ(damagedCopies()[0].path, join(copied, "A.vro"));
  EXPECT_EQ(holeBytes(damagedCopies()[0].holes), Cluster);
  EXPECT_EQ(copySummary.filesCopied, 2u);
}

// As many clusters in a row as the parameter says fail: a stretch one short of the limit
// that ends, or a disk dead from there on.
class RescueCopyDeadDiskTest : public RescueCopyTest,
                               public testing::WithParamInterface<uint32_t> {};

TEST_P(RescueCopyDeadDiskTest, DiskThatStopsAnsweringEndsTheCopy) {
  uint32_t run = GetParam();
  uint64_t start = openFile(40 * Cluster);
  if (run < RescueDeadClusterLimit) {
    faulty::addBadSectors(start + 1024, run * 1024);
  } else {
    faulty::faults.deadFrom = start + 1024;
  }
  int result = copy(true);
  if (run < RescueDeadClusterLimit) {
    // A long bad stretch that ends is a hole.
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(rescueDiskStopped());
    expectCopyWithHoles({{Cluster, (1 + run) * Cluster - 1}});
  } else {
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(rescueDiskStopped());
    ASSERT_EQ(fake::boxes.size(), 1u);
    EXPECT_EQ(fake::boxes[0].text.rfind("Error at reading of cluster.", 0), 0u);
    EXPECT_FALSE(exists(target_));
    EXPECT_TRUE(damagedCopies().empty());
    // Nothing past the last dead cluster was read.
    EXPECT_EQ(faulty::faults.tries.rbegin()->first,
              start + (1 + uint64_t{RescueDeadClusterLimit}) * 1024 - 1);
  }
}

INSTANTIATE_TEST_SUITE_P(, RescueCopyDeadDiskTest,
                         testing::Values(RescueDeadClusterLimit - 1, RescueDeadClusterLimit),
                         [](const auto& info) {
                           return info.param < RescueDeadClusterLimit ? "ABadStretchThatEnds"
                                                                      : "ADiskThatStops";
                         });

// A failing disk may take the system seconds for every try of a sector: between tries
// the windows are kept alive, and an Abort stops the copy there, not after the cluster's
// 1024 sectors have been tried three times each.
TEST_F(RescueCopyTest, AbortDuringTheRetriesOfASectorStopsTheCopy) {
  uint64_t start = openFile(3 * Cluster);
  faulty::addBadSectors(start + 1024, 1024);
  // The first cluster's pump, then a few tries of the second cluster's sectors.
  fake::progress.abortAtPump = 6;
  EXPECT_EQ(copy(true), -1);
  EXPECT_TRUE(fake::boxes.empty()) << fake::boxTexts().front();
  EXPECT_FALSE(exists(target_));
  int tries = 0;
  for (const auto& [sector, count] : faulty::faults.tries)
    tries += count;
  EXPECT_LE(tries, 6);
  EXPECT_TRUE(damagedCopies().empty());
}

}  // namespace
