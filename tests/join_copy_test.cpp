// Title folders copied as one file: the parts' bytes one after the other in part
// order, under the joined name and the recording's date, whether the title is copied
// alone, inside a folder or chosen; writes stay whole sectors of the target's volume
// whatever the parts' sizes; a damaged part's holes lie at the joined file's offsets.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "catalogue/selection.h"
#include "catalogue/tree_control.h"
#include "copy/copy_commands.h"
#include "copy/copy_options.h"
#include "copy/rescue.h"
#include "platform/system.h"
#include "tests/support/copy_fixture.h"
#include "tests/support/failing_reads.h"

namespace {

constexpr uint64_t Cluster = 524288;

std::vector<uint32_t> gWrites;
int (*gRealWrite)(OsHandle, const void*, uint32_t, uint32_t*) = nullptr;
int recordWrite(OsHandle file, const void* buffer, uint32_t size, uint32_t* done) {
  gWrites.push_back(size);
  return gRealWrite(file, buffer, size, done);
}

uint32_t gVolumeSector = 512;
int volumeSector(const char*, uint32_t* bytes) {
  *bytes = gVolumeSector;
  return 0;
}

struct Part {
  uint64_t size;
  uint64_t seed;
  image::Stamp stamp;
  uint16_t number;  // part number
};

class JoinCopyTest : public CopyTest {
 protected:
  void SetUp() override {
    CopyTest::SetUp();
    gWrites.clear();
    gRealWrite = sys.writeFile;
    sys.writeFile = recordWrite;
    gVolumeSector = 512;
    sys.sectorSize = volumeSector;
    copyOptions.join = true;
    target_ = folder();
  }

  // HDD_LG / MEDIA / { Film night [3] / three parts, Other.vro }; the parts stand in
  // the tree (and the store) in the order given, their numbers as given.
  void build(const std::vector<Part>& parts) {
    image::Geometry geometry;
    geometry.fat1Sectors = 2;
    image::DiskImage disk(image::Series::Other, geometry);
    std::vector<uint32_t> first;
    for (const Part& part : parts)
      first.push_back(disk.addFile(image::DiskImage::Root, "P", "vro", part.size, {}, part.seed));
    uint32_t other = disk.addFile(image::DiskImage::Root, "O", "vro", 5000, {}, 99);
    openDisk(disk);
    faulty::install();
    starts_.clear();
    for (uint32_t cluster : first)
      starts_.push_back(disk.fs1ClusterSector(cluster));
    TreeItem root = addFolder(NoItem, "HDD_LG");
    media_ = addFolder(root, "MEDIA");
    title_ = addTitle(media_, "Film night [3]");
    partItems_.clear();
    for (size_t i = 0; i < parts.size(); ++i) {
      partItems_.push_back(addPart(title_, "Part" + std::to_string(parts[i].number) + ".vro",
                                   first[i], parts[i].size, parts[i].stamp));
      node(partItems_.back()).partNumber = parts[i].number;
    }
    other_ = addFile(media_, "Other.vro", other, 5000);
    parts_ = parts;
  }

  // The parts' bytes in part order.
  std::vector<uint8_t> joinedBytes() const {
    std::vector<Part> ordered = parts_;
    std::sort(ordered.begin(), ordered.end(),
              [](const Part& a, const Part& b) { return a.number < b.number; });
    std::vector<uint8_t> bytes;
    for (const Part& part : ordered) {
      std::vector<uint8_t> partBytes(part.size);
      image::fillPattern(part.seed, 0, partBytes.data(), partBytes.size());
      bytes.insert(bytes.end(), partBytes.begin(), partBytes.end());
    }
    return bytes;
  }

  void choose(TreeItem item) {
    tree().select(item);
    ASSERT_TRUE(chooseByDoubleClick(false));
  }

  void expectLocalTime(const std::string& path, const image::Stamp& stamp) {
    FileEntry entry;
    ASSERT_EQ(sys.findFile(path.c_str(), &entry), 1);
    LocalTime local;
    ASSERT_EQ(sys.utcToLocal(entry.lastWriteUtc, &local), 0);
    EXPECT_EQ(local.year, stamp.year);
    EXPECT_EQ(local.month, stamp.month);
    EXPECT_EQ(local.day, stamp.day);
    EXPECT_EQ(local.hour, stamp.hour);
    EXPECT_EQ(local.minute, stamp.minute);
    EXPECT_EQ(local.second, stamp.second);
  }

  std::string target_;
  std::vector<Part> parts_;
  std::vector<uint64_t> starts_;
  TreeItem media_ = NoItem;
  TreeItem title_ = NoItem;
  TreeItem other_ = NoItem;
  std::vector<TreeItem> partItems_;
};

// Sizes that end inside a sector, inside a cluster and on a cluster's edge; the parts
// stand in the tree out of part order.
const std::vector<Part> OddParts = {
    {700, 2, {2008, 3, 15, 21, 30, 0}, 2},
    {Cluster + 1000, 1, {2008, 3, 15, 21, 0, 5}, 1},
    {2 * Cluster, 3, {2008, 3, 15, 22, 0, 0}, 3},
};

// The target's sector size: every write of the copy is a whole number of them.
class JoinSectorTest : public JoinCopyTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(JoinSectorTest, TitleAloneBecomesOneFileOfItsPartsInPartOrder) {
  uint32_t sector = GetParam();
  gVolumeSector = sector;
  build(OddParts);
  tree().select(title_);
  fake::targets.folders.push_back(target_);
  ASSERT_EQ(copyCommand(), 0);
  EXPECT_TRUE(fake::boxes.empty());
  std::string joined = join(target_, "Film night.vro");
  EXPECT_TRUE(readBytes(joined) == joinedBytes());
  // Without a recording's start the first part's date stands for it.
  expectLocalTime(joined, OddParts[1].stamp);
  EXPECT_FALSE(exists(join(target_, "Film night [3]")));
  for (uint32_t length : gWrites)
    EXPECT_EQ(length % sector, 0u) << length;
  EXPECT_EQ(copySummary.filesCopied, 1u);
  EXPECT_EQ(copySummary.bytesCopied, joinedBytes().size());
  EXPECT_EQ(copyJob.fileCount, 1u);
  EXPECT_EQ(copyJob.progressClusters, 1u + 2u + 2u);
}

INSTANTIATE_TEST_SUITE_P(SectorSizes, JoinSectorTest, ::testing::Values(512u, 4096u));

TEST_F(JoinCopyTest, FolderCopyJoinsTheTitlesInIt) {
  build(OddParts);
  tree().select(media_);
  fake::targets.folders.push_back(target_);
  ASSERT_EQ(copyCommand(), 0);
  std::string media = join(target_, "MEDIA");
  EXPECT_TRUE(readBytes(join(media, "Film night.vro")) == joinedBytes());
  EXPECT_TRUE(holdsPattern(join(media, "Other.vro"), 99, 5000));
  EXPECT_FALSE(exists(join(media, "Film night [3]")));
  EXPECT_EQ(copySummary.filesCopied, 2u);

  // Without the option the same copy keeps the title's folder of parts.
  copyOptions.join = false;
  std::string apart = join(target_, "apart");
  fake::targets.folders.push_back(apart);
  ASSERT_EQ(sys.createFolder(apart.c_str()), 0);
  ASSERT_EQ(copyCommand(), 0);
  EXPECT_TRUE(
      holdsPattern(join(join(join(apart, "MEDIA"), "Film night [3]"), "Part2.vro"), 2, 700));
  EXPECT_FALSE(exists(join(join(apart, "MEDIA"), "Film night.vro")));
}

TEST_F(JoinCopyTest, ChosenTitleIsJoinedUnlessOneOfItsPartsIsLeftOut) {
  build(OddParts);
  choose(title_);
  choose(other_);
  EXPECT_EQ(selection.chosenCount, 4u);
  fake::targets.folders.push_back(target_);
  ASSERT_EQ(copyCommand(), 0);
  EXPECT_TRUE(fake::boxes.empty());
  EXPECT_TRUE(readBytes(join(target_, "Film night.vro")) == joinedBytes());
  EXPECT_TRUE(holdsPattern(join(target_, "Other.vro"), 99, 5000));
  EXPECT_EQ(selection.chosenCount, 0u);
  EXPECT_EQ(node(title_).chosenMark, 0);
  EXPECT_EQ(node(title_).chosenParts, 0);
  for (TreeItem part : partItems_)
    EXPECT_EQ(node(part).chosenMark, 0);

  // The title chosen, then one part taken off the list: the others are copied as parts.
  std::string partly = join(target_, "partly");
  ASSERT_EQ(sys.createFolder(partly.c_str()), 0);
  choose(title_);
  choose(partItems_[0]);
  EXPECT_EQ(selection.chosenCount, 2u);
  fake::targets.folders.push_back(partly);
  ASSERT_EQ(copyCommand(), 0);
  EXPECT_TRUE(fake::boxes.empty());
  std::string title = join(partly, "Film night [3]");
  EXPECT_TRUE(holdsPattern(join(title, "Part1.vro"), 1, Cluster + 1000));
  EXPECT_TRUE(holdsPattern(join(title, "Part3.vro"), 3, 2 * Cluster));
  EXPECT_FALSE(exists(join(title, "Part2.vro")));
  EXPECT_FALSE(exists(join(partly, "Film night.vro")));
  EXPECT_EQ(selection.chosenCount, 0u);
}

TEST_F(JoinCopyTest, DamagedPartUnderRescueHasItsHolesAtTheJoinedOffsets) {
  build(OddParts);
  copyOptions.rescue = true;
  // Part 3 (the third in part order) loses sector 10 of its second cluster; part 1
  // loses the sector that holds its last bytes.
  faulty::addBadSectors(starts_[2] + 1024 + 10, 1);
  faulty::addBadSectors(starts_[1] + 1024 + 1, 1);
  tree().select(title_);
  fake::targets.folders.push_back(target_);
  ASSERT_EQ(copyCommand(), 0);
  std::string joined = join(target_, "Film night.vro");
  uint64_t part3 = Cluster + 1000 + 700;
  std::vector<ByteRange> holes = {{Cluster + 512, Cluster + 999},
                                  {part3 + Cluster + 10 * 512, part3 + Cluster + 11 * 512 - 1}};
  std::vector<uint8_t> want = joinedBytes();
  for (const ByteRange& hole : holes)
    std::fill(want.begin() + static_cast<long>(hole.first),
              want.begin() + static_cast<long>(hole.last) + 1, 0);
  EXPECT_TRUE(readBytes(joined) == want);
  ASSERT_EQ(damagedCopies().size(), 1u);
  EXPECT_EQ(damagedCopies()[0].path, joined);
  ASSERT_EQ(damagedCopies()[0].holes.size(), 2u);
  for (size_t i = 0; i < holes.size(); ++i) {
    EXPECT_EQ(damagedCopies()[0].holes[i].first, holes[i].first);
    EXPECT_EQ(damagedCopies()[0].holes[i].last, holes[i].last);
  }
  std::vector<uint8_t> list = readBytes(joined + ".bad");
  EXPECT_EQ(std::string(list.begin(), list.end()), holeLines(holes, sys.lineEnd));
}

}  // namespace
