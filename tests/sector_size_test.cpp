// A recorder disk behind an adapter that reads only whole, aligned sectors of 4096 bytes
// reads as the same disk on 512-byte sectors does: the scan (discovery, both tables,
// MME.DB, the directories), a copy of the whole disk, a rescue copy past unreadable
// sectors and the mount's reads at any offset give the same bytes, and no read is
// refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/menu_commands.h"
#include "catalogue/directory_scan.h"
#include "catalogue/node_store.h"
#include "catalogue/tree_control.h"
#include "copy/copy_commands.h"
#include "disk/cluster_index.h"
#include "disk/fat.h"
#include "disk/recorder_disk.h"
#include "tests/support/aligned_reads.h"
#include "tests/support/copy_fixture.h"
#include "tests/support/failing_reads.h"
#include "tests/support/tree_dump.h"

namespace {

namespace fs = std::filesystem;

std::string bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// What one session read off the disk.
struct Session {
  std::vector<std::string> tree;
  std::map<std::string, std::string> copied;  // every file of the whole disk's copy
  std::string rescued;                        // the rescue copy and its list of holes
  std::string holes;
  std::vector<std::string> mounted;  // reads through the mount's index
  std::vector<std::string> boxes;
  uint64_t refused = 0;
  bool dataOffTheUnit = false;  // FS1's clusters do not begin at multiples of 4096 bytes
};

class SectorSizeTest : public CopyTest {
 protected:
  Session run(const image::DiskImage& disk, uint32_t unit) {
    Session session;
    std::string target = makeTestFolder(folderName() + "." + std::to_string(unit));
    saveDrive(0, disk);
    attach(1);
    aligned::install(unit);
    fake::clear();
    EXPECT_EQ(scanDisk(), 0);
    EXPECT_EQ(recorderDisk.readUnit, unit);
    session.dataOffTheUnit = recorderDisk.fs1DataStart % 8 != 0;
    session.tree = treeLines();

    fs::create_directories(target + "/all");
    fake::targets.folders.push_back(target + "/all");
    EXPECT_EQ(copyItem(tree().root()), 0) << ::testing::PrintToString(fake::boxTexts());
    for (const auto& entry : fs::recursive_directory_iterator(target + "/all")) {
      if (!entry.is_directory())
        session.copied[fs::relative(entry.path(), target).generic_string()] = bytesOf(entry.path());
    }

    // One whole 4096-byte unit of the recording's second cluster never reads.
    TreeItem item = findItem("Wedding.avi");
    const NodeInfo& info = nodeStore.nodes[nodeOfItem(item)].info;
    uint64_t second = fs1ClusterSector(fatEntry(recorderDisk.fat1, info.firstCluster));
    faulty::install();
    faulty::addBadSectors((second + 100) / 8 * 8, 8);
    tree().select(item);
    fake::targets.savePaths.push_back(target + "/Wedding.avi");
    EXPECT_EQ(runMenuCommand(CommandRescueCopy), 0);
    session.rescued = bytesOf(target + "/Wedding.avi");
    session.holes = bytesOf(target + "/Wedding.avi.bad");
    faulty::faults.bad.clear();

    // The mount reads at any byte, across clusters too.
    ClusterIndex index;
    indexClusters(info.firstCluster, info.size, &index);
    for (auto [offset, count] : std::vector<std::pair<uint64_t, uint32_t>>{
             {0, 512}, {1000, 5000}, {524288 - 100, 300}, {3 * 524288 + 7, 524288 + 9}}) {
      std::string bytes(count, '\0');
      EXPECT_EQ(readIndexed(index, offset, bytes.data(), count), IndexedReadDone);
      session.mounted.push_back(bytes);
    }
    session.boxes = fake::boxTexts();
    session.refused = aligned::refusedReads();
    initSystem();
    resetRecorderDisk();
    return session;
  }

  static std::string folderName() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
};

TEST_F(SectorSizeTest, DiskOf4096ByteSectorsReadsAsOneOf512) {
  // FS1's data area three sectors off a multiple of 4096 bytes.
  image::DiskImage demo = image::demoImage(image::Series::Other, image::DemoLayout, 3);
  image::DiskImage searched = demo;
  searched.fat2HintDistance = 0;  // FAT 2 is searched for, many sectors at a time
  struct Case {
    const char* what;
    const image::DiskImage* disk;
  } const cases[] = {{"the demo disk", &demo}, {"FAT 2 searched for", &searched}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session small = run(*c.disk, 512);
    Session large = run(*c.disk, 4096);
    // The clusters had to be taken out of larger, aligned reads.
    EXPECT_TRUE(large.dataOffTheUnit);
    EXPECT_EQ(large.refused, 0u);
    EXPECT_FALSE(small.tree.empty());
    EXPECT_EQ(large.tree, small.tree);
    EXPECT_FALSE(small.copied.empty());
    EXPECT_TRUE(large.copied == small.copied);
    EXPECT_EQ(small.rescued.size(), 4000000u);
    EXPECT_TRUE(large.rescued == small.rescued);
    EXPECT_FALSE(small.holes.empty());
    EXPECT_EQ(large.holes, small.holes);
    EXPECT_TRUE(large.mounted == small.mounted);
    EXPECT_TRUE(small.boxes.empty()) << small.boxes.front();
    EXPECT_TRUE(large.boxes.empty()) << large.boxes.front();
  }
}

}  // namespace
