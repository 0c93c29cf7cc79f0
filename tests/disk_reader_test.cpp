// Reads on the reader's thread while the disk stalls: the waiting thread answers the
// windows meanwhile (the view runs while the read is held), an Abort gives the read up
// before it ends and nothing of it reaches the caller's buffer, the disk is closed only
// after the stalled read, and a copy or rescue copy stopped during a stalled read leaves
// nothing and the next copy reads again. The stall is a read held until the test lets it
// go, so that nothing here depends on how long anything takes.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "app/progress_dialogs.h"
#include "base/progress.h"
#include "catalogue/tree_control.h"
#include "copy/copy_commands.h"
#include "copy/copy_options.h"
#include "disk/disk_reader.h"
#include "disk/fat.h"
#include "disk/recorder_disk.h"
#include "platform/system.h"
#include "tests/support/copy_fixture.h"
#include "tests/support/failing_reads.h"

namespace {

constexpr uint64_t Cluster = 524288;

// Reads of the recorder disk that reach the held bytes wait until the test lets them go;
// what happened is logged in its order.
struct Stall {
  std::mutex lock;
  std::condition_variable changed;
  uint64_t first = UINT64_MAX;  // held bytes [first, end)
  uint64_t end = 0;
  uint32_t onlySize = 0;  // when not 0, only reads of this size are held
  bool released = false;
  int held = 0;   // reads that began to wait
  int ended = 0;  // held reads that went on
  std::vector<std::string> log;
  uint64_t position = 0;  // where the reader's thread last sought
  int (*seek)(OsHandle, uint64_t) = nullptr;
  int (*read)(OsHandle, void*, uint32_t, uint32_t*) = nullptr;
  void (*close)(OsHandle) = nullptr;
};
Stall* gStall = nullptr;

int stallSeek(OsHandle file, uint64_t offset) {
  if (file == recorderDisk.device) gStall->position = offset;
  return gStall->seek(file, offset);
}

int stallRead(OsHandle file, void* buffer, uint32_t size, uint32_t* done) {
  Stall& s = *gStall;
  bool holds =
      s.position < s.end && s.position + size > s.first && (s.onlySize == 0 || size == s.onlySize);
  if (holds) {
    std::unique_lock<std::mutex> held(s.lock);
    s.held += 1;
    s.changed.notify_all();
    s.changed.wait(held, [&] { return s.released; });
  }
  int result = s.read(file, buffer, size, done);
  if (holds) {
    std::lock_guard<std::mutex> held(s.lock);
    s.ended += 1;
    s.log.push_back("read ended");
  }
  return result;
}

void stallClose(OsHandle file) {
  {
    std::lock_guard<std::mutex> held(gStall->lock);
    gStall->log.push_back("closed");
  }
  gStall->close(file);
}

// The windows' side of the wait: counts its calls and may act at one of them.
int gAnswers = 0;
int gReleaseAtAnswer = -1;
void countAnswer() {
  if (gAnswers++ == gReleaseAtAnswer) {
    std::lock_guard<std::mutex> held(gStall->lock);
    gStall->released = true;
    gStall->changed.notify_all();
  }
}
const ReadWaitView gWaitView = {countAnswer};

// Abort confirmed at the first pump after a read began to wait.
void abortOnceHeld(int) {
  std::lock_guard<std::mutex> held(gStall->lock);
  if (gStall->held > 0 && gStall->ended == 0) progressAbortConfirmed();
}

class DiskReaderTest : public CopyTest {
 protected:
  void SetUp() override {
    CopyTest::SetUp();
    gStall = &stall_;
    gAnswers = 0;
    gReleaseAtAnswer = -1;
    setReadWaitView(&gWaitView);
  }
  void TearDown() override {
    release();
    drainReader();
    setReadWaitView(nullptr);
    copyOptions = CopyOptions{};
    CopyTest::TearDown();
    gStall = nullptr;
  }

  // Holds the reads of the disk that reach the bytes, from now on.
  void hold(uint64_t first, uint64_t size, uint32_t onlySize = 0) {
    stall_.first = first;
    stall_.end = first + size;
    stall_.onlySize = onlySize;
    stall_.seek = sys.seekFile;
    stall_.read = sys.readFile;
    stall_.close = sys.closeHandle;
    sys.seekFile = stallSeek;
    sys.readFile = stallRead;
    sys.closeHandle = stallClose;
  }
  void release() {
    std::lock_guard<std::mutex> held(stall_.lock);
    stall_.released = true;
    stall_.changed.notify_all();
  }
  bool heldStill() {
    std::lock_guard<std::mutex> held(stall_.lock);
    return stall_.held > 0 && stall_.ended == 0;
  }

  // A file of the given clusters, its disk open.
  uint32_t openFile(uint64_t size, uint64_t seed = 5) {
    image::DiskImage disk;
    uint32_t first = disk.addFile(image::DiskImage::Root, "F", "vro", size, {}, seed);
    openDisk(disk);
    return first;
  }
  uint64_t clusterByte(uint32_t cluster) { return uint64_t{fs1ClusterSector(cluster)} * 512; }

  int copy(uint32_t first, uint64_t size, const std::string& target) {
    tree().deleteItem(NoItem);
    TreeItem root = addFolder(NoItem, "HDD_LG");
    TreeItem file = addFile(root, "Film.vro", first, size);
    tree().select(file);
    fake::targets.savePaths.push_back(target);
    return copyCommand();
  }

  Stall stall_;
};

TEST_F(DiskReaderTest, WindowsAreAnsweredWhileAReadStalls) {
  uint32_t first = openFile(Cluster);
  hold(clusterByte(first), Cluster);
  // The view lets the read go at its third call: the read can end only after the
  // waiting thread answered the windows three times.
  gReleaseAtAnswer = 2;
  std::vector<uint8_t> bytes(Cluster);
  EXPECT_EQ(readDiskQuietly(clusterByte(first), bytes.data(), Cluster), 0);
  EXPECT_EQ(gAnswers, 3);
  std::vector<uint8_t> want(Cluster);
  image::fillPattern(5, 0, want.data(), Cluster);
  EXPECT_TRUE(bytes == want);
}

TEST_F(DiskReaderTest, AbortGivesAStalledReadUpAndNothingOfItReachesTheBuffer) {
  uint32_t first = openFile(Cluster);
  hold(clusterByte(first), Cluster);
  openSingleProgress(1, "Reading");
  fake::progress.atPump = abortOnceHeld;
  std::vector<uint8_t> bytes(Cluster, 0xAA);
  EXPECT_EQ(readDiskQuietly(clusterByte(first), bytes.data(), Cluster), ReadGivenUp);
  EXPECT_TRUE(heldStill());
  // After the stop the disk is not read again, and the device stays open.
  uint8_t sector[512];
  EXPECT_EQ(readSector(sector), -1);
  EXPECT_FALSE(diskLost());
  EXPECT_EQ(stall_.held, 1);
  release();
  drainReader();
  EXPECT_EQ(stall_.ended, 1);
  EXPECT_EQ(bytes, std::vector<uint8_t>(Cluster, 0xAA));
  EXPECT_TRUE(fake::boxes.empty());
  // Once the dialog is gone, the disk reads again.
  closeSingleProgress();
  EXPECT_EQ(readDiskQuietly(clusterByte(first), bytes.data(), Cluster), 0);
}

TEST_F(DiskReaderTest, DiskClosedWhileAReadStallsIsClosedAfterTheRead) {
  uint32_t first = openFile(Cluster);
  hold(clusterByte(first), Cluster);
  openSingleProgress(1, "Reading");
  fake::progress.atPump = abortOnceHeld;
  std::vector<uint8_t> bytes(Cluster);
  ASSERT_EQ(readDiskQuietly(clusterByte(first), bytes.data(), Cluster), ReadGivenUp);
  closeIfOpen(&recorderDisk.device);
  EXPECT_TRUE(diskLost());
  {
    std::lock_guard<std::mutex> held(stall_.lock);
    EXPECT_TRUE(stall_.log.empty());
  }
  release();
  drainReader();
  EXPECT_EQ(stall_.log, (std::vector<std::string>{"read ended", "closed"}));
  closeSingleProgress();
}

// A copy, or a rescue copy trying a bad cluster's sectors, stopped while a read stalls:
// nothing is told, nothing is left, and once the read has gone on the same copy reads
// the disk again and comes out whole.
struct StoppedCopyCase {
  const char* name;
  bool rescue;
};

class StoppedCopyTest : public DiskReaderTest,
                        public ::testing::WithParamInterface<StoppedCopyCase> {};

TEST_P(StoppedCopyTest, LeavesNothingAndTheNextCopyReads) {
  uint32_t first = openFile(4 * Cluster, 9);
  uint32_t second = fatEntry(recorderDisk.fat1, first);
  copyOptions.rescue = GetParam().rescue;
  if (GetParam().rescue) {
    // The second cluster's fifth sector is bad once: the rescue copy tries it alone.
    faulty::install();
    faulty::faults.flaky[fs1ClusterSector(second) + 4] = 1;
    hold(clusterByte(second) + 4 * 512, 512, 512);
  } else {
    hold(clusterByte(second), Cluster);
  }
  fake::progress.atPump = abortOnceHeld;
  std::string target = join(folder(), "Film.vro");
  EXPECT_EQ(copy(first, 4 * Cluster, target), -1);
  EXPECT_TRUE(heldStill());
  EXPECT_TRUE(fake::boxes.empty()) << fake::boxTexts().front();
  EXPECT_FALSE(exists(target));
  EXPECT_FALSE(diskLost());

  release();
  fake::progress.atPump = nullptr;
  EXPECT_EQ(copy(first, 4 * Cluster, target), 0);
  EXPECT_TRUE(holdsPattern(target, 9, 4 * Cluster));
  EXPECT_TRUE(fake::boxes.empty()) << fake::boxTexts().front();
}

INSTANTIATE_TEST_SUITE_P(Copies, StoppedCopyTest,
                         ::testing::Values(StoppedCopyCase{"Copy", false},
                                           StoppedCopyCase{"RescueCopy", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
