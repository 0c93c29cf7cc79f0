// A disk that a failed read closed is opened again by the next command that reads it,
// checked to be the same disk; a drive that no longer answers, or that holds another
// disk, is told, and the commands that need the disk are then not offered.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/menu_commands.h"
#include "base/messages.h"
#include "catalogue/directory_scan.h"
#include "catalogue/selection.h"
#include "copy/copy_commands.h"
#include "disk/disk_reopen.h"
#include "disk/recorder_disk.h"
#include "recover/recovery.h"
#include "tests/support/copy_fixture.h"
#include "tests/support/failing_reads.h"
#include "tests/support/image_recovery.h"

namespace {

constexpr uint64_t Cluster = 524288;

std::vector<size_t> gRecoveriesShown;
void recordReport(const char*) {}
void recordRecoveries(const RecoveryList& list) {
  gRecoveriesShown.push_back(list.items.size());
}
const MenuCommandsView gView = {recordReport, recordRecoveries};

class DiskReopenTest : public CopyTest {
 protected:
  void SetUp() override {
    CopyTest::SetUp();
    gRecoveriesShown.clear();
    setMenuCommandsView(&gView);
    target_ = folder();
  }
  void TearDown() override {
    setMenuCommandsView(nullptr);
    CopyTest::TearDown();
  }

  // HDD_LG / { A.avi (two clusters), B.avi }.
  image::DiskImage build(uint64_t seed = 1) {
    image::DiskImage disk;
    uint32_t a = disk.addFile(image::DiskImage::Root, "A", "avi", 2 * Cluster, {}, seed);
    uint32_t b = disk.addFile(image::DiskImage::Root, "B", "avi", Cluster + 100, {}, seed + 1);
    openDisk(disk);
    root_ = addFolder(NoItem, "HDD_LG");
    a_ = addFile(root_, "A.avi", a, 2 * Cluster);
    b_ = addFile(root_, "B.avi", b, Cluster + 100);
    aSector_ = disk.fs1ClusterSector(a);
    return disk;
  }

  // Copies the item to the test's folder. The command's result.
  int copy(TreeItem item, const std::string& name) {
    tree().select(item);
    fake::targets.savePaths.push_back(join(target_, name));
    return copyCommand();
  }

  static std::vector<bool> diskCommandsOffered() {
    return {menuCommandEnabled(CommandRescueCopy), menuCommandEnabled(CommandRecover)};
  }

  std::string target_;
  TreeItem root_ = NoItem, a_ = NoItem, b_ = NoItem;
  uint64_t aSector_ = 0;
};

TEST_F(DiskReopenTest, NextCommandAfterAFailedReadReadsTheSameDiskAgain) {
  build();
  faulty::install();
  faulty::addBadSectors(aSector_ + 1024 + 5, 1);
  EXPECT_EQ(copy(a_, "A.avi"), -1);
  EXPECT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(fake::boxes[0].text.rfind(messageText(MsgClusterReadError), 0), 0u);
  // The failed read closed the disk, as it must; the commands are still offered.
  EXPECT_TRUE(diskLost());
  EXPECT_FALSE(exists(join(target_, "A.avi")));
  EXPECT_EQ(diskCommandsOffered(), (std::vector<bool>{true, true}));

  // The next copy opens the same drive again and reads it whole.
  fake::boxes.clear();
  faulty::faults.bad.clear();
  EXPECT_EQ(copy(b_, "B.avi"), 0);
  EXPECT_TRUE(fake::boxes.empty()) << fake::boxTexts().front();
  EXPECT_FALSE(diskLost());
  EXPECT_TRUE(holdsPattern(join(target_, "B.avi"), 2, Cluster + 100));
  EXPECT_TRUE(traced("The HDD from LG is open again"));
  EXPECT_EQ(copy(a_, "A.avi"), 0);
  EXPECT_TRUE(holdsPattern(join(target_, "A.avi"), 1, 2 * Cluster));
}

TEST_F(DiskReopenTest, RescueCopyAfterAFailedReadGoesOnOnTheSameDisk) {
  build();
  faulty::install();
  faulty::addBadSectors(aSector_ + 1024 + 5, 1);
  EXPECT_EQ(copy(a_, "A.avi"), -1);
  ASSERT_TRUE(diskLost());
  fake::boxes.clear();
  tree().select(b_);
  fake::targets.savePaths.push_back(join(target_, "B.avi"));
  EXPECT_EQ(runMenuCommand(CommandRescueCopy), 0);
  EXPECT_TRUE(holdsPattern(join(target_, "B.avi"), 2, Cluster + 100));
  EXPECT_EQ(fake::boxTexts(), std::vector<std::string>{messageText(MsgCopyComplete)});
}

TEST_F(DiskReopenTest, RecoveryAfterAFailedReadSearchesTheSameDisk) {
  saveDrive(0, image::recoveryImage(image::packStreams()));
  attach(1);
  ASSERT_EQ(scanDisk(), 0);
  // As a failed read leaves it.
  closeIfOpen(&recorderDisk.device);
  ASSERT_EQ(runMenuCommand(CommandRecover), 0);
  EXPECT_EQ(gRecoveriesShown, std::vector<size_t>{5});
  EXPECT_TRUE(fake::boxes.empty()) << fake::boxTexts().front();
}

TEST_F(DiskReopenTest, AnotherDiskOrNoneInItsPlaceIsToldAndTheDiskCommandsAreNotOffered) {
  image::DiskImage disk = build();
  struct Case {
    const char* what;
    bool removed;  // the drive no longer answers; otherwise another disk is there
    int message;
  } const cases[] = {
      {"another recorder disk", false, MsgAnotherDisk},
      {"no disk", true, MsgDiskGone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake::clear();
    closeIfOpen(&recorderDisk.device);  // as a failed read leaves it
    if (c.removed) {
      std::remove(testDrivePath(0).c_str());
    } else {
      // Another recorder's disk: its boot sectors differ.
      image::Geometry geometry;
      geometry.fat1Sectors = 8;
      image::DiskImage other(image::Series::Other, geometry);
      other.addFile(image::DiskImage::Root, "C", "avi", Cluster, {}, 9);
      saveDrive(0, other);
    }
    EXPECT_EQ(copy(b_, "B.avi"), -1);
    EXPECT_EQ(fake::boxTexts(), std::vector<std::string>{messageText(c.message)});
    EXPECT_FALSE(exists(join(target_, "B.avi")));
    EXPECT_TRUE(diskLost());
    EXPECT_TRUE(recorderDiskGone());
    EXPECT_EQ(diskCommandsOffered(), (std::vector<bool>{false, false}));
    EXPECT_FALSE(menuCommandEnabled(CommandCopyJoined));
    // The recovery is not run either: it would say nothing was found.
    EXPECT_EQ(runMenuCommand(CommandRecover), -1);
    EXPECT_TRUE(gRecoveriesShown.empty());
  }
  // The same disk back in its place: the next command reads it, and all is offered.
  fake::clear();
  saveDrive(0, disk);
  EXPECT_EQ(copy(b_, "B.avi"), 0);
  EXPECT_TRUE(fake::boxes.empty()) << fake::boxTexts().front();
  EXPECT_FALSE(recorderDiskGone());
  EXPECT_EQ(diskCommandsOffered(), (std::vector<bool>{true, true}));
}

}  // namespace
