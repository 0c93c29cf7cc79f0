// What a copy never destroys: an old file the user gave up stays until the new one is
// whole; no partial file ever stands under a final name; a file the copy has written
// is never overwritten by a later one of the same copy; a path typed in a save-file
// dialog is always asked about.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "base/messages.h"
#include "catalogue/selection.h"
#include "catalogue/tree_control.h"
#include "copy/copy_commands.h"
#include "copy/existing_files.h"
#include "copy/extract.h"
#include "copy/target_checks.h"
#include "platform/system.h"
#include "tests/support/copy_fixture.h"

namespace {

// Half a mebibyte, 1024 sectors of 512 bytes. The sizes below are built from it, so that the
// number of writes a copy should need can be worked out by hand.
constexpr uint64_t Cluster = 524288;

// Reads in binary, so line ends come back as they are stored. A file that cannot be opened gives
// an empty string, which fails a comparison with "old" instead of passing unnoticed.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Bare names without the folder, in a set because the order of a directory listing is not defined.
// Comparing the whole set also reveals a leftover work file under a name the test does not know.
std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// What the final path held at each write of the copy.
std::string gWatched;
std::vector<std::string> gSeenAtWrites;
int (*gRealWrite)(OsHandle, const void*, uint32_t, uint32_t*) = nullptr;
// Stands in for sys.writeFile: notes what gWatched holds, then hands the write on to gRealWrite.
// That pointer must be saved before this function is installed, or there is nothing real to call.
int watchingWrite(OsHandle file, const void* buffer, uint32_t size, uint32_t* done) {
  FileEntry entry;
  // Taken before the write is passed on, so the first entry shows the state before any data went
  // out, and the last one the state when just the final piece was missing.
  gSeenAtWrites.push_back(sys.findFile(gWatched.c_str(), &entry) == 1 ? readText(gWatched)
                                                                      : "(none)");
  return gRealWrite(file, buffer, size, done);
}

// Writes nothing. It reports half of the requested size as done and returns 0, and the fault tests
// expect the copy to end with -1 because of it.
int failingWrite(OsHandle, const void*, uint32_t size, uint32_t* done) {
  *done = size / 2;
  return 0;
}
// Refuses whatever path it is given, so the copy fails at the step where it opens its target
// again.
OsHandle failingReopen(const char*) {
  return NoHandle;
}

// Free space as the test sets it.
uint64_t gAvailable = uint64_t{1} << 40;
// Gives the same answer for whichever folder is asked about. The amount does not shrink as files
// are written; it changes when a test sets gAvailable.
int fakeFreeSpace(const char*, uint64_t* available, uint64_t* total) {
  *available = gAvailable;
  *total = uint64_t{1} << 40;
  return 0;
}

// Base of the copy tests here: a target folder, a film on a small disk image, and hooks that stand
// in for system calls. The tests queue the answers of the dialogs in fake::targets and
// fake::existing before they run copyCommand, since the copy asks while it runs.
class CopySafetyTest : public CopyTest {
 protected:
  void SetUp() override {
    CopyTest::SetUp();
    target_ = folder();
    // The hooks are plain functions, so what they share lives in globals that outlast a test.
    // Without this reset a small amount set by one test would still hold in the next one that
    // installs fakeFreeSpace.
    gAvailable = uint64_t{1} << 40;
    gSeenAtWrites.clear();
  }

  // HDD_LG / MEDIA / Film.vro of three clusters and a half, with its data on the disk.
  void buildFilm(image::DiskImage& disk) {
    // The last argument, 7, selects the content pattern that holdsPattern looks for in the copy.
    // The record is called F.vro while the tree item is Film.vro: the target gets its name from
    // the tree.
    first_ = disk.addFile(image::DiskImage::Root, "F", "vro", Size, {}, 7);
    root_ = addFolder(NoItem, "HDD_LG");
    media_ = addFolder(root_, "MEDIA");
    film_ = addFile(media_, "Film.vro", first_, Size);
  }

  // The temporary stream is closed at the end of the statement, so the text is in the file before
  // the copy starts. A file already there is emptied first.
  static void makeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }

  // 3 * 524288 + 262144 = 1835008 bytes, which the copy writes in four pieces, the last one half a
  // cluster long.
  static constexpr uint64_t Size = 3 * Cluster + Cluster / 2;
  std::string target_;
  uint32_t first_ = 0;
  TreeItem root_ = NoItem;
  TreeItem media_ = NoItem;
  TreeItem film_ = NoItem;
};

// One way for a copy to fail. apply gets the image and the film's first cluster, and runs before
// the disk is opened; being a plain function pointer, it takes lambdas without captures.
struct Fault {
  const char* name;
  void (*apply)(image::DiskImage& disk, uint32_t first);
};

const Fault Faults[] = {
    {"Abort", [](image::DiskImage&, uint32_t) { fake::progress.abortAtPump = 1; }},
    {"UnreadableCluster",
     [](image::DiskImage& disk, uint32_t first) {
       // Ends the image where cluster first + 2 begins. The film's first two clusters can still be
       // read, so the copy fails in the middle and not at its start. The sector is widened to 64
       // bits before it is multiplied into bytes.
       disk.setImageSize(uint64_t{disk.fs1ClusterSector(first + 2)} * 512);
     }},
    {"ShortWrite", [](image::DiskImage&, uint32_t) { sys.writeFile = failingWrite; }},
    {"Reopen", [](image::DiskImage&, uint32_t) { sys.reopenTarget = failingReopen; }},
};

// A copy that replaces a file meets each fault in turn.
class CopySafetyFaultTest : public CopySafetyTest, public testing::WithParamInterface<Fault> {};

TEST_P(CopySafetyFaultTest, FailedReplacementOfASingleFileLeavesTheOldOne) {
  const Fault& fault = GetParam();
  image::DiskImage disk;
  buildFilm(disk);
  // Must come before openDisk, because one of the faults shortens the image itself.
  fault.apply(disk, first_);
  openDisk(disk);
  std::string path = join(target_, "Film.vro");
  makeFile(path, "old");
  fake::targets.savePaths = {path};
  fake::existing.replaceAnswers = {ReplaceTheFile};
  tree().select(film_);
  EXPECT_EQ(copyCommand(), -1);
  EXPECT_EQ(readText(path), "old");
  // The old name alone: what was written of the new file is gone too.
  EXPECT_EQ(namesIn(target_), std::set<std::string>{"Film.vro"});
}

TEST_P(CopySafetyFaultTest, FailedOverwriteInAFolderCopyLeavesTheOldOne) {
  const Fault& fault = GetParam();
  image::DiskImage disk;
  buildFilm(disk);
  fault.apply(disk, first_);
  openDisk(disk);
  std::string media = join(target_, "MEDIA");
  // The folder exists already, so the copy goes into it and meets the old Film.vro there. A folder
  // copy asks through existingAnswers, unlike the single file, which asks through replaceAnswers.
  ASSERT_EQ(sys.createFolder(media.c_str()), 0);
  makeFile(join(media, "Film.vro"), "old");
  fake::targets.folders = {target_};
  fake::existing.existingAnswers = {ExistingOverwriteAll};
  tree().select(media_);
  EXPECT_EQ(copyCommand(), -1);
  EXPECT_EQ(readText(join(media, "Film.vro")), "old");
  EXPECT_EQ(namesIn(media), std::set<std::string>{"Film.vro"});
}

// Two tests times four faults make eight runs, named after the fault, as in
// FailedReplacementOfASingleFileLeavesTheOldOne/Abort. GoogleTest needs such names to be unique
// and free of spaces.
INSTANTIATE_TEST_SUITE_P(, CopySafetyFaultTest, testing::ValuesIn(Faults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CopySafetyTest, RefusedSpaceLeavesTheOldFile) {
  image::DiskImage disk;
  buildFilm(disk);
  openDisk(disk);
  std::string path = join(target_, "Film.vro");
  makeFile(path, "old");
  sys.freeSpace = fakeFreeSpace;
  // One byte too few: 1835007 free for 1835008 needed. The question has to appear although
  // replacing would free the three bytes of "old", so these are not counted as space.
  gAvailable = Size - 1;
  fake::targets.savePaths = {path};
  fake::existing.replaceAnswers = {ReplaceTheFile};
  fake::targets.spaceAnswers = {SpaceAnswerNo};
  tree().select(film_);
  EXPECT_EQ(copyCommand(), -1);
  EXPECT_EQ(fake::targets.spaceShown.size(), 1u);
  EXPECT_EQ(readText(path), "old");
  EXPECT_EQ(namesIn(target_), std::set<std::string>{"Film.vro"});
}

// Whether the copy replaces a file or makes a new one.
class CopySafetyFinalNameTest : public CopySafetyTest, public testing::WithParamInterface<bool> {};

TEST_P(CopySafetyFinalNameTest, FinalNameHoldsTheOldFileOrNothingUntilTheNewOneIsWhole) {
  bool replacing = GetParam();
  image::DiskImage disk;
  buildFilm(disk);
  openDisk(disk);
  std::string path = join(target_, "Film.vro");
  if (replacing) makeFile(path, "old");
  gWatched = path;
  // Saved first, then replaced. The other way round watchingWrite would call itself without end.
  gRealWrite = sys.writeFile;
  sys.writeFile = watchingWrite;
  fake::targets.savePaths = {path};
  fake::existing.replaceAnswers = {ReplaceTheFile};
  tree().select(film_);
  EXPECT_EQ(copyCommand(), 0);
  // Four writes, three whole clusters and the half one. Even at the last of them the final name
  // shows the old state, so the new file takes its name after that write.
  EXPECT_EQ(gSeenAtWrites, std::vector<std::string>(4, replacing ? "old" : "(none)"));
  EXPECT_TRUE(holdsPattern(path, 7, Size));
  EXPECT_EQ(namesIn(target_), std::set<std::string>{"Film.vro"});
}

INSTANTIATE_TEST_SUITE_P(, CopySafetyFinalNameTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "Replacing" : "New"; });

TEST_F(CopySafetyTest, ReplacedFileKeepsTheRecordingsDate) {
  image::Stamp stamp{2007, 11, 3, 8, 9, 10};
  image::DiskImage disk;
  uint32_t first = disk.addFile(image::DiskImage::Root, "F", "vro", 1000, stamp, 3);
  openDisk(disk);
  TreeItem root = addFolder(NoItem, "HDD_LG");
  TreeItem file = addFile(root, "Film.vro", first, 1000, stamp);
  std::string path = join(target_, "Film.vro");
  makeFile(path, "old");
  fake::targets.savePaths = {path};
  fake::existing.replaceAnswers = {ReplaceTheFile};
  tree().select(file);
  ASSERT_EQ(copyCommand(), 0);
  FileEntry entry;
  // 1 means found. The test stops here otherwise, since entry would hold no time to convert.
  ASSERT_EQ(sys.findFile(path.c_str(), &entry), 1);
  LocalTime local;
  // The file's time is kept in UTC, the recording's in local time. Converting back makes the
  // comparison hold in whatever time zone the test runs.
  ASSERT_EQ(sys.utcToLocal(entry.lastWriteUtc, &local), 0);
  EXPECT_EQ(local.year, 2007);
  EXPECT_EQ(local.hour, 8);
  EXPECT_EQ(local.second, 10);
}

class ChosenFilesTest : public CopySafetyTest {
 protected:
  // Two folders of the recorder disk hold files whose safe names are equal.
  void buildTwins() {
    image::DiskImage disk;
    for (int i = 0; i < 4; ++i)
      firsts_[i] = disk.addFile(image::DiskImage::Root, "F", "vro", 1000 + i, {}, 20 + i);
    openDisk(disk);
    root_ = addFolder(NoItem, "HDD_LG");
    TreeItem x = addFolder(root_, "X");
    TreeItem y = addFolder(root_, "Y");
    // Neither ':' nor '?' may stand in a Windows file name; both turn into '_', so two different
    // recordings want a_b.vro. Sizes 1000 to 1003 and patterns 20 to 23 tell later which source
    // ended under which name.
    files_[0] = addFile(x, "a:b.vro", firsts_[0], 1000);
    files_[1] = addFile(y, "a?b.vro", firsts_[1], 1001);
    files_[2] = addFile(x, "Film.vro", firsts_[2], 1002);
    files_[3] = addFile(y, "Film.vro", firsts_[3], 1003);
    for (TreeItem file : files_) {
      tree().select(file);
      // A failed ASSERT leaves buildTwins but not the test that called it.
      ASSERT_TRUE(chooseByDoubleClick(false));
    }
  }

  uint32_t firsts_[4] = {};
  TreeItem files_[4] = {};
};

TEST_F(ChosenFilesTest, EqualTargetNamesTakeNumbersInsteadOfReplacingEachOther) {
  buildTwins();
  fake::targets.folders = {target_};
  EXPECT_EQ(copyCommand(), 0);
  // Clashes among the copy's own files are settled by numbers, without a question to the user.
  EXPECT_TRUE(fake::existing.existingShown.empty());
  EXPECT_TRUE(holdsPattern(join(target_, "a_b.vro"), 20, 1000));
  EXPECT_TRUE(holdsPattern(join(target_, "a_b.001.vro"), 21, 1001));
  EXPECT_TRUE(holdsPattern(join(target_, "Film.vro"), 22, 1002));
  EXPECT_TRUE(holdsPattern(join(target_, "Film.001.vro"), 23, 1003));
  EXPECT_EQ(copySummary.filesCopied, 4u);
  EXPECT_EQ(namesIn(target_).size(), 4u);
}

TEST_F(ChosenFilesTest, OverwriteAllReachesOnlyFilesTheCopyDidNotWrite) {
  buildTwins();
  makeFile(join(target_, "Film.vro"), "old");
  fake::targets.folders = {target_};
  fake::existing.existingAnswers = {ExistingOverwriteAll};
  EXPECT_EQ(copyCommand(), 0);
  // One question for four files. The old Film.vro is overwritten by the recording from X; the one
  // from Y then meets a file of this copy and becomes Film.001.vro, although "Overwrite all" still
  // stands.
  EXPECT_EQ(fake::existing.existingShown, std::vector<std::string>{join(target_, "Film.vro")});
  EXPECT_TRUE(holdsPattern(join(target_, "Film.vro"), 22, 1002));
  EXPECT_TRUE(holdsPattern(join(target_, "Film.001.vro"), 23, 1003));
  EXPECT_TRUE(holdsPattern(join(target_, "a_b.001.vro"), 21, 1001));
}

TEST_F(CopySafetyTest, PathTypedAfterOverwriteAllIsAskedAbout) {
  image::DiskImage disk;
  uint32_t a = disk.addFile(image::DiskImage::Root, "A", "vro", 3000, {}, 1);
  openDisk(disk);
  root_ = addFolder(NoItem, "HDD_LG");
  media_ = addFolder(root_, "MEDIA");
  addFile(media_, "A.vro", a, 3000);
  addFile(media_, "B.vro", a, 2 * Size);  // too large for the space left
  std::string media = join(target_, "MEDIA");
  ASSERT_EQ(sys.createFolder(media.c_str()), 0);
  makeFile(join(media, "A.vro"), "old");
  std::string keep = join(target_, "Keep.vro");
  makeFile(keep, "keep");
  sys.freeSpace = fakeFreeSpace;
  // A.vro with 3000 bytes fits, B.vro with 3670016 does not. Answering Yes to the space question
  // leads to the save-file dialog, which returns Keep.vro.
  gAvailable = Size;
  fake::targets.folders = {target_};
  fake::existing.existingAnswers = {ExistingOverwriteAll};
  fake::targets.spaceAnswers = {SpaceAnswerYes};
  fake::targets.savePaths = {keep};
  fake::existing.replaceAnswers = {ReplaceCancel};
  tree().select(media_);
  EXPECT_EQ(copyCommand(), -1);
  // "Overwrite all" was given for files met in the folder and does not cover a path typed
  // afterwards, so the replace question must still come.
  EXPECT_EQ(fake::existing.replaceShown, std::vector<std::string>{keep});
  EXPECT_EQ(readText(keep), "keep");
  // The cancelled copy returns -1, yet the file finished before that stays.
  EXPECT_TRUE(holdsPattern(join(media, "A.vro"), 1, 3000));
}

TEST_F(CopySafetyTest, NumberedAndTypedPathsKeepThePathLimit) {
  image::DiskImage disk;
  buildFilm(disk);
  openDisk(disk);
  std::string media = join(target_, "MEDIA");
  ASSERT_EQ(sys.createFolder(media.c_str()), 0);
  makeFile(join(media, "Film.vro"), "old");
  sys.pathLimitsInBytes = false;
  sys.maxNameLength = 0;
  // The path fits; its numbered variant is four characters longer and does not.
  sys.maxPathLength = static_cast<uint32_t>(join(media, "Film.vro").size());
  fake::targets.folders = {target_};
  fake::existing.existingAnswers = {ExistingRenameAuto};
  tree().select(media_);
  EXPECT_EQ(copyCommand(), -1);
  EXPECT_EQ(fake::boxTexts(), std::vector<std::string>{join(media, "Film.001.vro") + "\n\n" +
                                                       messageText(MsgPathTooLong)});
  EXPECT_EQ(namesIn(media), std::set<std::string>{"Film.vro"});

  // A path from the save-file dialog that is too long is refused before anything else.
  fake::boxes.clear();
  // Under the target folder this name takes 39 characters where MEDIA and Film.vro with the
  // separator take 14, so it is 25 over the limit set above.
  std::string typed = join(target_, "A longer name than the limit allows.vro");
  fake::targets.savePaths = {typed};
  tree().select(film_);
  EXPECT_EQ(copyCommand(), -1);
  EXPECT_EQ(fake::boxTexts(),
            std::vector<std::string>{typed + "\n\n" + messageText(MsgPathTooLong)});
  EXPECT_FALSE(exists(typed));
}

}  // namespace
