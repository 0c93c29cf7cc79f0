// Extraction of one file from its cluster chain: sizes at the cluster and sector
// edges, every fault of the chain, failing system calls, abort, and time stamps.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "catalogue/tree_control.h"
#include "copy/copy_commands.h"
#include "copy/extract.h"
#include "copy/target_checks.h"
#include "disk/recorder_disk.h"
#include "platform/system.h"
#include "tests/support/copy_fixture.h"

namespace {

// Tests that drive extraction at two levels over disk images built by the test: extract() opens
// the target, runs extractFile and finishes the target, while copyThroughCommand() goes through
// the tree selection and the Copy command. The fixture swaps function pointers in sys and installs
// progress hooks, so the lengths written and the progress reported collect in the globals gWrites
// and gHooks. Those globals outlive a single extraction, and a test that loops over cases clears
// them itself where it checks them. An image must be opened with openDisk before anything is
// extracted from it, and a fault is put in after the fixture's own hooks. Contents are checked by
// a seeded pattern, and the error texts through fake::boxes.
constexpr uint64_t Cluster = 524288;

// Hooks that count what extraction reports.
struct HookLog {
  int begins = 0;
  uint32_t clusters = 0;
  std::string text;
  std::vector<uint32_t> written;
  // At -1 no call asks to stop, because the index compared with it starts at 0.
  int stopAt = -1;  // the clusterWritten call (0-based) that asks to stop
};
HookLog gHooks;

void logBegin(uint32_t clusters, const char* text) {
  ++gHooks.begins;
  gHooks.clusters = clusters;
  gHooks.text = text;
}
// The length is stored first, so the index of the current call is the size less one. A result of
// -1 asks the copy to stop and 0 lets it go on.
int logCluster(uint32_t bytes) {
  gHooks.written.push_back(bytes);
  return static_cast<int>(gHooks.written.size()) - 1 == gHooks.stopAt ? -1 : 0;
}
void logEnd() {}
const CopyProgress gLogHooks = {logBegin, logCluster, logEnd};

// Every write's length, passed on to the real call.
std::vector<uint32_t> gWrites;
// Holds the call that recordWrite replaced. Going through sys.writeFile instead would make
// recordWrite call itself without end.
int (*gRealWrite)(OsHandle, const void*, uint32_t, uint32_t*) = nullptr;
// The length is noted before the real call is made, so a write that fails is counted too.
int recordWrite(OsHandle file, const void* buffer, uint32_t size, uint32_t* done) {
  gWrites.push_back(size);
  return gRealWrite(file, buffer, size, done);
}

class ExtractTest : public CopyTest {
 protected:
  // The write pointer has to be saved before recordWrite takes its place. This also relies on
  // sys.writeFile not being recordWrite already when a test starts, or the wrapper would end up
  // calling itself.
  void SetUp() override {
    CopyTest::SetUp();
    gHooks = HookLog{};
    gWrites.clear();
    gRealWrite = sys.writeFile;
    sys.writeFile = recordWrite;
    installCopyProgress(&gLogHooks);
    target_ = join(folder(), "out.vro");
  }

  // Opens the target and extracts a file of the image; finishes the target after.
  int extract(const NodeInfo& info) {
    EXPECT_EQ(openTargetFile(target_.c_str()), 0);
    int result = extractFile(info, "Copying of a file", target_.c_str());
    EXPECT_EQ(finishTarget(result == 0), result);
    return result;
  }

  // A single-file copy of a file node through the Copy command.
  int copyThroughCommand(uint32_t first, uint64_t size, const image::Stamp& stamp = {}) {
    TreeItem root = addFolder(NoItem, "HDD_LG");
    TreeItem file = addFile(root, "Film.vro", first, size, stamp);
    tree().select(file);
    fake::targets.savePaths.push_back(target_);
    return copyCommand();
  }

  std::string target_;
};

struct SizeCase {
  uint64_t size;
  // Expected length of each write, in order, one for each cluster of the file.
  std::vector<uint32_t> writes;
};

// Full clusters are written whole and the rest is rounded up to 512-byte sectors: 1000 bytes
// become one write of 1024, and Cluster + 1 becomes 524288 and then 512 for the single byte left
// over.
TEST_F(ExtractTest, SizesAtClusterAndSectorEdgesAreCopiedExactly) {
  const SizeCase cases[] = {
      {1000, {1024}},
      {512, {512}},
      {Cluster, {524288}},
      {Cluster + 1, {524288, 512}},
      {3 * Cluster + 4096, {524288, 524288, 524288, 4096}},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.size);
    image::DiskImage disk;
    uint32_t first = disk.addFile(image::DiskImage::Root, "F", "vro", c.size, {}, 77);
    openDisk(disk);
    // SetUp runs once for the whole loop, so the records of the previous case are cleared here.
    gHooks = HookLog{};
    gWrites.clear();
    EXPECT_EQ(extract(fileInfo(first, c.size, {})), 0);
    EXPECT_EQ(gWrites, c.writes);
    EXPECT_EQ(gHooks.begins, 1);
    EXPECT_EQ(gHooks.clusters, c.writes.size());
    // Progress is told the rounded lengths that were written, not the bytes of the file: 1024 for
    // a file of 1000.
    EXPECT_EQ(gHooks.written, c.writes);
    EXPECT_TRUE(holdsPattern(target_, 77, c.size));
    EXPECT_TRUE(fake::boxes.empty());
    // Each case starts without a target left by the one before.
    ASSERT_EQ(sys.deleteFile(target_.c_str()), 0);
  }
}

int fourKiBSectors(const char*, uint32_t* bytes) {
  *bytes = 4096;
  return 0;
}

// The rounding follows the sector size reported for the target. With 4096, the last 524188 bytes
// of 2 * Cluster - 100 need 128 sectors, which is a full cluster again, while the one byte after
// Cluster takes 4096.
TEST_F(ExtractTest, LastWriteIsWholeSectorsOfTheTargetVolume) {
  sys.sectorSize = fourKiBSectors;
  const SizeCase cases[] = {
      {1000, {4096}},
      {4096, {4096}},
      {Cluster + 1, {524288, 4096}},
      {2 * Cluster - 100, {524288, 524288}},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.size);
    image::DiskImage disk;
    uint32_t first = disk.addFile(image::DiskImage::Root, "F", "vro", c.size, {}, 78);
    openDisk(disk);
    gWrites.clear();
    EXPECT_EQ(extract(fileInfo(first, c.size, {})), 0);
    EXPECT_EQ(gWrites, c.writes);
    EXPECT_TRUE(holdsPattern(target_, 78, c.size));
    ASSERT_EQ(sys.deleteFile(target_.c_str()), 0);
  }
}

TEST_F(ExtractTest, EmptyFileReadsNothingAndShowsNoProgress) {
  image::DiskImage disk;
  openDisk(disk);
  image::Stamp stamp{2009, 7, 4, 21, 5, 30};
  // Start cluster 0 is refused for a file that has bytes, so success here shows that an empty
  // file's chain is not looked at. The target is still created and still gets the node's date.
  EXPECT_EQ(extract(fileInfo(0, 0, stamp)), 0);
  EXPECT_EQ(gHooks.begins, 0);
  EXPECT_TRUE(gHooks.written.empty());
  EXPECT_TRUE(gWrites.empty());
  EXPECT_TRUE(holdsPattern(target_, 0, 0));
  FileEntry entry;
  ASSERT_EQ(sys.findFile(target_.c_str(), &entry), 1);
  LocalTime local;
  ASSERT_EQ(sys.utcToLocal(entry.lastWriteUtc, &local), 0);
  EXPECT_EQ(local.year, 2009);
  EXPECT_EQ(local.hour, 21);
  EXPECT_EQ(local.second, 30);
}

// Both sizes take exactly one cluster, once partly and once fully used, so the chain should end
// after the first entry.
TEST_F(ExtractTest, ChainThatGoesOnAfterTheSizeWarnsAndSucceeds) {
  for (uint64_t size : {uint64_t{1000}, Cluster}) {
    SCOPED_TRACE(size);
    image::DiskImage disk;
    uint32_t first = disk.addFile(image::DiskImage::Root, "F", "vro", size, {}, 5);
    uint32_t other = disk.allocateCluster();
    // Replaces the end mark of the only cluster the file needs with a link to a further one.
    disk.setFat1(first, other);
    openDisk(disk);
    EXPECT_EQ(extract(fileInfo(first, size, {})), 0);
    ASSERT_EQ(fake::boxes.size(), 1u);
    EXPECT_EQ(fake::boxes[0].text,
              "The target file of the set size is written down, but the attribute of the end is "
              "not found.");
    EXPECT_TRUE(holdsPattern(target_, 5, size));
    ASSERT_EQ(sys.deleteFile(target_.c_str()), 0);
  }
}

// With brokenAt at -1 the chain in the image stays whole and value is the start cluster given to
// the copy instead.
struct ChainFault {
  const char* name;
  int brokenAt;  // cluster of the chain (0-based) whose entry is changed; -1: the first
  uint32_t value;
  const char* message;
};

class ExtractChainFaultTest : public ExtractTest, public testing::WithParamInterface<ChainFault> {};

TEST_P(ExtractChainFaultTest, BrokenChainsFailWithTheirMessageAndLeaveNoTarget) {
  const ChainFault& fault = GetParam();
  image::DiskImage disk;
  uint32_t first = disk.addFile(image::DiskImage::Root, "F", "vro", 3 * Cluster, {}, 9);
  uint32_t start = first;
  if (fault.brokenAt < 0) {
    start = fault.value;
  } else if (fault.value == 0 && fault.brokenAt == 0) {
    // The first cluster still links to this one, so the walk reaches a cluster whose own entry
    // says it is free.
    disk.setFat1(first + 1, 0);  // the second cluster is free
  } else {
    // Counts on addFile having given the file neighbouring clusters, so that first + n is the
    // chain's cluster n. For EndsEarly the second of three clusters gets the end mark, one cluster
    // short of the size.
    disk.setFat1(first + static_cast<uint32_t>(fault.brokenAt), fault.value);
  }
  openDisk(disk);
  EXPECT_EQ(copyThroughCommand(start, 3 * Cluster), -1);
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(fake::boxes[0].text, fault.message);
  EXPECT_FALSE(exists(target_));
  // The handle has to be given up on failure as well, not just the file removed.
  EXPECT_EQ(currentTarget, NoHandle);
}

// The empty first argument leaves the suite without a prefix. The names become parts of test
// names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    , ExtractChainFaultTest,
    testing::Values(ChainFault{"EndsEarly", 1, 0x0FFFFFFF,
                               "The attribute of the end of clusters is unexpectedly found."},
                    ChainFault{"RunsIntoAFreeCluster", 0, 0,
                               "Values FAT mismatches references to cluster of the file."},
                    ChainFault{"PointsBeyondTheTable", 0, 0x00FFFFF0,
                               "Number of cluster exceeds admissible value."},
                    ChainFault{"StartsAtCluster0", -1, 0,
                               "Number of cluster exceeds admissible value."},
                    ChainFault{"StartsAtTheEndMark", -1, 0x0FFFFFFF,
                               "The attribute of the end of clusters is unexpectedly found."}),
    [](const auto& info) { return std::string(info.param.name); });

// A chain that comes back to a cluster it has passed is broken: the clusters up to the
// repeat are read and no more, whatever size the record claims (the parameter: more
// than the two clusters, or more than any disk holds); the copy fails.
class ExtractLoopTest : public ExtractTest, public testing::WithParamInterface<uint64_t> {};

// The two clusters link to each other, so only noticing the repeat can end the walk early. By size
// alone, 50000000 bytes would ask for 96 clusters and 1 << 42 for 8388608.
TEST_P(ExtractLoopTest, LoopingChainStopsAtTheRepeatAndFails) {
  uint64_t size = GetParam();
  image::DiskImage disk;
  uint32_t first = disk.allocateChain(2);
  disk.setFat1(first + 1, first);
  openDisk(disk);
  EXPECT_EQ(extract(fileInfo(first, size, {})), -1);
  EXPECT_EQ(gWrites.size(), 2u);
  EXPECT_EQ(fake::boxTexts(),
            std::vector<std::string>{"Number of cluster exceeds admissible value."});
  EXPECT_FALSE(exists(target_));
}

INSTANTIATE_TEST_SUITE_P(, ExtractLoopTest,
                         testing::Values(uint64_t{50000000}, 3 * Cluster, uint64_t{1} << 42),
                         [](const auto& info) { return std::to_string(info.param) + "Bytes"; });

// A chain that comes back only after the file's size is covered is whole, with the
// warning.
TEST_F(ExtractTest, ChainThatLoopsAfterTheFilesSizeIsWholeWithTheWarning) {
  image::DiskImage disk;
  uint32_t first = disk.addFile(image::DiskImage::Root, "F", "vro", 2 * Cluster, {}, 4);
  disk.setFat1(first + 1, first);
  openDisk(disk);
  EXPECT_EQ(extract(fileInfo(first, 2 * Cluster, {})), 0);
  EXPECT_TRUE(fake::shown(
      "The target file of the set size is written down, but the attribute of the end is not "
      "found."));
  EXPECT_TRUE(holdsPattern(target_, 4, 2 * Cluster));
}

// Reads of the drive that take any time up to 3 ms, as a disk's do; the clusters are
// read ahead of the writes on a thread of their own.
std::mt19937 gJitter(7);
int (*gSteadyRead)(OsHandle, void*, uint32_t, uint32_t*) = nullptr;
int jitteryRead(OsHandle file, void* buffer, uint32_t size, uint32_t* done) {
  std::this_thread::sleep_for(std::chrono::microseconds(gJitter() % 3000));
  return gSteadyRead(file, buffer, size, done);
}

// However long each read takes, the copy's bytes come in the chain's order: a file whose
// chain runs backwards over the disk, and two parts one after the other whose first
// ends inside a sector.
TEST_F(ExtractTest, ReadsThatTakeAnyTimeNeverChangeTheOrderOfTheBytes) {
  image::DiskImage disk;
  const uint64_t size = 21 * Cluster;  // every cluster full of the pattern
  uint32_t first = disk.addFile(image::DiskImage::Root, "F", "vro", size, {}, 61);
  // The chain takes the clusters from the last to the first.
  for (uint32_t i = 20; i > 0; --i)
    disk.setFat1(first + i, first + i - 1);
  // The former start is now the end. Left alone, its entry would still point to first + 1 and
  // close the chain into a loop.
  disk.setFat1(first, 0x0FFFFFFF);
  const uint64_t second = 3 * Cluster + 100;
  uint32_t other = disk.addFile(image::DiskImage::Root, "G", "vro", second, {}, 62);
  openDisk(disk);
  // Swapped in after openDisk, so the delays fall on the reads of the copies and not on opening
  // the image.
  gSteadyRead = sys.readFile;
  sys.readFile = jitteryRead;

  EXPECT_EQ(extract(fileInfo(first + 20, size, {})), 0);
  std::vector<uint8_t> want(size);
  for (uint32_t i = 0; i <= 20; ++i) {
    uint64_t length = std::min<uint64_t>(Cluster, size - i * Cluster);
    // The second argument is the offset within the pattern: for i = 0 the target begins with the
    // bytes from 20 * Cluster on.
    image::fillPattern(61, (20 - i) * Cluster, want.data() + i * Cluster, length);
  }
  std::vector<uint8_t> got;
  {
    // Closed before the delete: Windows deletes no open file.
    std::ifstream in(target_, std::ios::binary);
    got.assign(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_TRUE(got == want);
  ASSERT_EQ(sys.deleteFile(target_.c_str()), 0);

  // 1000 bytes past a cluster is 488 bytes into a sector, so the second part has to be joined on
  // at an offset that is no multiple of 512.
  const uint64_t part = Cluster + 1000;
  // Both parts start at the same cluster. The first one stops in the second cluster of a chain of
  // four, and the second reads the chain again from its beginning to its end.
  CopyPart parts[] = {{part, other, nullptr}, {second, other, nullptr}};
  NodeInfo whole = fileInfo(other, part + second, {});
  ASSERT_EQ(openTargetFile(target_.c_str()), 0);
  int result = extractParts(parts, 2, whole, "Copying", target_.c_str());
  // Finished before the assertion below, which would leave the test at once with the target still
  // open.
  EXPECT_EQ(finishTarget(result == 0), 0);
  ASSERT_EQ(result, 0);
  want.assign(part + second, 0);
  image::fillPattern(62, 0, want.data(), part);
  image::fillPattern(62, 0, want.data() + part, second);
  std::ifstream joined(target_, std::ios::binary);
  got.assign((std::istreambuf_iterator<char>(joined)), {});
  EXPECT_TRUE(got == want);
}

// 1 << 51 bytes are 1 << 32 clusters, one more than a 32-bit count can hold; cut to 32 bits it
// would be 0. The refusal comes before the first write, although the file's first cluster is
// readable.
TEST_F(ExtractTest, CountTooLargeForAnyChainIsRefused) {
  image::DiskImage disk;
  uint32_t first = disk.addFile(image::DiskImage::Root, "F", "vro", 1000);
  openDisk(disk);
  EXPECT_EQ(extract(fileInfo(first, uint64_t{1} << 51, {})), -1);
  EXPECT_TRUE(fake::shown("The attribute of the end of clusters is unexpectedly found."));
  EXPECT_TRUE(gWrites.empty());
}

TEST_F(ExtractTest, AbortInTheThirdOfTenClustersLeavesNothing) {
  image::DiskImage disk;
  uint32_t first = disk.addFile(image::DiskImage::Root, "F", "vro", 10 * Cluster);
  openDisk(disk);
  // Without the log hooks the progress reaches fake::progress, which raises the abort and whose
  // counts are checked below.
  installCopyProgress(nullptr);
  fake::progress.abortAtPump = 2;
  EXPECT_EQ(copyThroughCommand(first, 10 * Cluster), -1);
  EXPECT_TRUE(fake::boxes.empty());
  EXPECT_EQ(fake::progress.pumps, 3);
  // The abort is seen after the third cluster has been written, so three writes are made and the
  // unfinished target is then removed. No box is shown, as the user asked for the stop.
  EXPECT_EQ(gWrites.size(), 3u);
  EXPECT_FALSE(exists(target_));
  EXPECT_EQ(fake::progress.opened, 1);
  EXPECT_EQ(fake::progress.closed, 1);
}

// Only 10 sectors of the last cluster, 5120 bytes, lie inside the image, so the first two clusters
// can be read and the third can't.
TEST_F(ExtractTest, UnreadableClusterIsReportedByTheReaderAndClosesTheDisk) {
  image::DiskImage disk;
  uint32_t first = disk.addFile(image::DiskImage::Root, "F", "vro", 3 * Cluster);
  // The image ends inside the file's last cluster.
  disk.setImageSize((uint64_t{disk.fs1ClusterSector(first + 2)} + 10) * 512);
  openDisk(disk);
  EXPECT_EQ(copyThroughCommand(first, 3 * Cluster), -1);
  ASSERT_EQ(fake::boxes.size(), 1u);
  // rfind with position 0 matches only at the start, so whatever the reader adds after this
  // sentence is left open.
  EXPECT_EQ(fake::boxes[0].text.rfind("Error at reading of cluster.", 0), 0u);
  EXPECT_EQ(recorderDisk.device, NoHandle);
  EXPECT_FALSE(exists(target_));
}

// Reports success with half the bytes done, so the copy can find the fault only by comparing the
// count with the size it asked for.
int failWrite(OsHandle, const void*, uint32_t size, uint32_t* done) {
  *done = size / 2;  // a short write
  return 0;
}
OsHandle failReopen(const char*) {
  return NoHandle;
}
int failFileEnd(OsHandle, uint64_t) {
  return -1;
}
// The file is really closed before the failure is reported. Otherwise the handle would stay open,
// and Windows could not delete the target afterwards.
int failClose(OsHandle file) {
  sys.closeHandle(file);
  return -1;
}
int failTimes(OsHandle, const LocalTime&) {
  return -1;
}

struct SystemFault {
  const char* name;
  // A plain function pointer, so the lambdas given for it can't capture anything; they change the
  // global sys.
  void (*apply)();
  const char* message;  // nullptr: the copy succeeds without a box
};

class ExtractSystemFaultTest : public ExtractTest,
                               public testing::WithParamInterface<SystemFault> {};

// The 5 bytes after the second cluster make the last write longer than the file's rest, so the end
// of the file has to be set afterwards and the SetEnd fault is reached.
TEST_P(ExtractSystemFaultTest, FailingTargetCallsAreReportedAndTheTargetDeleted) {
  const SystemFault& fault = GetParam();
  image::DiskImage disk;
  uint32_t first = disk.addFile(image::DiskImage::Root, "F", "vro", 2 * Cluster + 5, {}, 3);
  openDisk(disk);
  // Applied after SetUp, so the ShortWrite fault takes the place of recordWrite and gWrites stays
  // empty for it.
  fault.apply();
  int result = copyThroughCommand(first, 2 * Cluster + 5);
  if (fault.message) {
    EXPECT_EQ(result, -1);
    ASSERT_FALSE(fake::boxes.empty());
    EXPECT_EQ(fake::boxes[0].text.rfind(fault.message, 0), 0u) << fake::boxes[0].text;
    EXPECT_FALSE(exists(target_));
  } else {
    // Failing time stamps are the one fault here that is tolerated: the contents are complete, so
    // the copy counts as done and says nothing.
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(fake::boxes.empty());
    EXPECT_TRUE(holdsPattern(target_, 3, 2 * Cluster + 5));
  }
}

INSTANTIATE_TEST_SUITE_P(
    , ExtractSystemFaultTest,
    testing::Values(
        SystemFault{"ShortWrite", [] { sys.writeFile = failWrite; }, "Error at record of a file."},
        SystemFault{"Reopen", [] { sys.reopenTarget = failReopen; },
                    "Error at opening a file for record."},
        SystemFault{"SetEnd", [] { sys.setFileEnd = failFileEnd; }, "Error at record of a file."},
        SystemFault{"Close", [] { sys.closeTarget = failClose; }, "Error at record of a file."},
        SystemFault{"TimeStamps", [] { sys.setFileTimes = failTimes; }, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Two seconds before the year ends, a time zone offset applied wrongly in the forward direction
// would change the year, month and day as well as the hour.
TEST_F(ExtractTest, TimeStampsReadBackInLocalTimeAreTheNodesDate) {
  image::Stamp stamp{2008, 12, 31, 23, 59, 58};
  image::DiskImage disk;
  uint32_t first = disk.addFile(image::DiskImage::Root, "F", "vro", 70000, stamp, 1);
  openDisk(disk);
  EXPECT_EQ(copyThroughCommand(first, 70000, stamp), 0);
  FileEntry entry;
  ASSERT_EQ(sys.findFile(target_.c_str(), &entry), 1);
  EXPECT_EQ(entry.size, 70000u);
  LocalTime local;
  ASSERT_EQ(sys.utcToLocal(entry.lastWriteUtc, &local), 0);
  EXPECT_EQ(local.year, 2008);
  EXPECT_EQ(local.month, 12);
  EXPECT_EQ(local.day, 31);
  EXPECT_EQ(local.hour, 23);
  EXPECT_EQ(local.minute, 59);
  EXPECT_EQ(local.second, 58);
#ifndef _WIN32
  struct stat st;
  ASSERT_EQ(stat(target_.c_str(), &st), 0);
  // The access time gets the same date as the last write, compared in whole seconds.
  EXPECT_EQ(st.st_atime, st.st_mtime);
#endif
}

// February 2008 has 29 days, so the 30th can't be turned into a file time. A stamp that can't be
// used must not cost the user the copy or raise a box.
TEST_F(ExtractTest, InvalidDateLeavesTheSystemsTimesAndSucceeds) {
  image::Stamp stamp{2008, 2, 30, 12, 0, 0};
  image::DiskImage disk;
  uint32_t first = disk.addFile(image::DiskImage::Root, "F", "vro", 1000, stamp, 1);
  openDisk(disk);
  EXPECT_EQ(copyThroughCommand(first, 1000, stamp), 0);
  EXPECT_TRUE(fake::boxes.empty());
  EXPECT_TRUE(holdsPattern(target_, 1, 1000));
}

}  // namespace
