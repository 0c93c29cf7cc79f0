// Samples of recordings: the first 16 MiB of a file of the tree written to a new .mpg
// in the folder of temporary files and handed to the user's player; what a failed read
// or a selection that is no file does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/sample_play.h"
#include "base/messages.h"
#include "base/shell_open.h"
#include "disk/recorder_disk.h"
#include "platform/system.h"
#include "tests/support/copy_fixture.h"
#include "tests/support/failing_reads.h"

namespace {

// Runs the sample player against a disk image holding one recording longer than a sample and one
// of 700 bytes, with a fake shell in place of the user's player. The fixture points the temporary
// folder at the test's own folder and builds a tree whose nodes the tests hand to playNodeSample.
// Each test then compares the files left in that folder, the paths the fake shell was given and
// the message boxes shown. The globals are there because the hooks are plain functions without a
// context argument, so SetUp resets them for each test.
std::string gTemp;
int testTempFolder(char* out, size_t size) {
  snprintf(out, size, "%s", gTemp.c_str());
  return 0;
}

std::vector<std::string> gOpened;
int recordOpen(const char* path) {
  gOpened.push_back(path);
  return 0;
}
const ShellOpenView gShell = {recordOpen};

// Longer than a sample by a whole cluster and 100 bytes, so a copy that ran on to the file's end
// would differ from one cut at SampleBytes.
constexpr uint64_t BigSize = SampleBytes + LargeClusterSize + 100;

class SamplePlayTest : public CopyTest {
 protected:
  void SetUp() override {
    CopyTest::SetUp();
    gTemp = folder();
    sys.tempFolder = testTempFolder;
    gOpened.clear();
    setShellOpenView(&gShell);
    image::DiskImage disk;
    uint32_t big = disk.addFile(image::DiskImage::Root, "Big", "vro", BigSize, {}, 5);
    uint32_t small = disk.addFile(image::DiskImage::Root, "Small", "vro", 700, {}, 6);
    bigSector_ = disk.fs1ClusterSector(big);
    openDisk(disk);
    // No sector is bad yet; a test that needs a failure adds its own.
    faulty::install();
    TreeItem root = addFolder(NoItem, "HDD_LG");
    media_ = addFolder(root, "MEDIA");
    big_ = addFile(media_, "Big.vro", big, BigSize);
    small_ = addFile(media_, "Small.vro", small, 700);
  }
  void TearDown() override {
    // The view is a global pointer, so it is cleared to keep later tests from reaching this
    // recorder.
    setShellOpenView(nullptr);
    CopyTest::TearDown();
  }

  // First sector of Big.vro's first cluster, from which a test counts to the sector it spoils.
  uint64_t bigSector_ = 0;
  TreeItem media_ = NoItem, big_ = NoItem, small_ = NoItem;
};

TEST_F(SamplePlayTest, SampleHoldsTheFirstSixteenMebibytesAndGoesToThePlayer) {
  ASSERT_EQ(playNodeSample(nodeOf(big_)), 0);
  std::string first = join(gTemp, "Big.mpg");
  EXPECT_TRUE(holdsPattern(first, 5, SampleBytes));
  EXPECT_EQ(gOpened, std::vector<std::string>{first});

  // Another sample of it does not replace the one the player may still show.
  ASSERT_EQ(playNodeSample(nodeOf(big_)), 0);
  // The number goes before the extension, so the name still ends in .mpg.
  std::string second = join(gTemp, "Big.001.mpg");
  EXPECT_TRUE(holdsPattern(second, 5, SampleBytes));
  EXPECT_TRUE(holdsPattern(first, 5, SampleBytes));

  // A short file is its own sample.
  ASSERT_EQ(playNodeSample(nodeOf(small_)), 0);
  EXPECT_TRUE(holdsPattern(join(gTemp, "Small.mpg"), 6, 700));
  EXPECT_TRUE(fake::boxes.empty());

  // The program's end takes its samples away.
  EXPECT_EQ(samplesWritten().size(), 3u);
  deleteSamples();
  EXPECT_FALSE(exists(first));
  EXPECT_FALSE(exists(second));
  EXPECT_TRUE(samplesWritten().empty());
}

TEST_F(SamplePlayTest, UnreadableSectorLeavesNoSampleAndTheDiskOpen) {
  // Sector 7 of the file's fourth cluster: the failure comes after three clusters could be read,
  // so a partly written sample has to be removed.
  faulty::addBadSectors(bigSector_ + 3 * LargeClusterSectors + 7, 1);
  EXPECT_EQ(playNodeSample(nodeOf(big_)), -1);
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(fake::boxes[0].kind, BoxError);
  // A result of 0 means the text begins with the message; more may follow it.
  EXPECT_EQ(fake::boxes[0].text.rfind(messageText(MsgClusterReadError), 0), 0u)
      << fake::boxes[0].text;
  EXPECT_FALSE(exists(join(gTemp, "Big.mpg")));
  EXPECT_TRUE(gOpened.empty());
  EXPECT_FALSE(diskLost());
}

TEST_F(SamplePlayTest, OnlyAFileWithBytesHasASample) {
  TreeItem empty = addFile(media_, "Empty.vro", 0, 0);
  for (TreeItem item : {media_, empty}) {
    // Cleared on each turn, so the comparison below sees one message per item.
    fake::boxes.clear();
    EXPECT_FALSE(nodeHasSample(nodeOf(item)));
    EXPECT_EQ(playNodeSample(nodeOf(item)), -1);
    EXPECT_EQ(fake::boxTexts(), std::vector<std::string>{messageText(MsgChooseSampleRecording)});
  }
  EXPECT_TRUE(nodeHasSample(nodeOf(small_)));
  EXPECT_TRUE(gOpened.empty());
  EXPECT_TRUE(std::filesystem::is_empty(gTemp));
}

TEST_F(SamplePlayTest, WithoutAPlayerTheUserIsToldAndTheSampleStays) {
  // With no view set, opening fails after the sample has been written.
  setShellOpenView(nullptr);
  EXPECT_EQ(playNodeSample(nodeOf(small_)), -1);
  std::string sample = join(gTemp, "Small.mpg");
  // The box gives the sample's path first, so the user can find the file that stays.
  EXPECT_EQ(fake::boxTexts(),
            std::vector<std::string>{sample + "\n" + messageText(MsgCannotOpenWithProgram)});
  EXPECT_TRUE(exists(sample));
}

}  // namespace
