// Targets that exist already: the replace-file dialog of a single copy, every answer
// of the existing-file dialog with its sticky modes, the time comparison, automatic
// numbering, and the wait that does not count into the copy's time.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "catalogue/tree_control.h"
#include "copy/copy_commands.h"
#include "copy/existing_files.h"
#include "copy/extract.h"
#include "copy/target_checks.h"
#include "platform/system.h"
#include "tests/support/copy_fixture.h"

namespace {

// Given both to the recordings on the disk and, by default, to the files makeFile writes, so an
// existing file counts as neither older nor newer than its recording unless a test passes another
// stamp.
const image::Stamp Recorded{2008, 3, 15, 12, 30, 0};

// Sets up a disk with three recordings and a MEDIA folder on the PC, where tests place files that
// clash with the copies. Dialog answers are queued in the fakes before the copy runs, and the
// checks then read the files and what the fakes recorded.
class ExistingFilesTest : public CopyTest {
 protected:
  void SetUp() override {
    CopyTest::SetUp();
    target_ = folder();
    media_ = join(target_, "MEDIA");
  }

  // HDD_LG / MEDIA / A.vro, B.vro, C.vro, recorded at Recorded.
  void build(uint64_t size = 3000) {
    image::DiskImage disk;
    uint32_t first[3];
    // The last argument is the pattern's seed: 1 for A, 2 for B, 3 for C. The tests pass the same
    // seed to holdsPattern, so a recording copied under the wrong name would fail.
    for (int i = 0; i < 3; ++i)
      first[i] = disk.addFile(image::DiskImage::Root, "F", "vro", size, Recorded, 1 + i);
    openDisk(disk);
    TreeItem root = addFolder(NoItem, "HDD_LG");
    folderItem_ = addFolder(root, "MEDIA");
    for (int i = 0; i < 3; ++i)
      files_[i] = addFile(folderItem_, std::string(1, static_cast<char>('A' + i)) + ".vro",
                          first[i], size, Recorded);
    // Made ahead of the copy so that makeFile can put files into it; opening a file for writing
    // does not create its folder.
    ASSERT_EQ(sys.createFolder(media_.c_str()), 0);
  }

  // A file of the PC with the given text, last written at the given local time.
  static void makeFile(const std::string& path, const std::string& text,
                       const image::Stamp& stamp = Recorded) {
    { std::ofstream(path, std::ios::binary) << text; }
    // The stream above is a temporary and is closed by the end of its statement. The time is set
    // only after that, since a later write would change it again.
    OsHandle file = sys.reopenTarget(path.c_str());
    ASSERT_NE(file, NoHandle);
    LocalTime time;
    time.year = stamp.year;
    time.month = stamp.month;
    time.day = stamp.day;
    time.hour = stamp.hour;
    time.minute = stamp.minute;
    time.second = stamp.second;
    ASSERT_EQ(sys.setFileTimes(file, time), 0);
    sys.closeHandle(file);
  }

  // A missing file reads as an empty string, so comparing with "old" also proves that the file is
  // still there.
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string in(const char* name) const { return join(media_, name); }

  // Queues one folder answer per call, so a test can run the copy twice. The target is the parent
  // folder; the files land in its MEDIA folder.
  int copyFolderNow() {
    tree().select(folderItem_);
    fake::targets.folders.push_back(target_);
    return copyCommand();
  }

  std::string target_;
  std::string media_;
  TreeItem folderItem_ = NoItem;
  TreeItem files_[3] = {};
};

TEST_F(ExistingFilesTest, SingleCopyReplacesRenamesOrCancels) {
  build();
  std::string path = join(target_, "A.vro");
  struct Case {
    int answer;
    int result;
    bool replaced;
  } const cases[] = {
      {ReplaceTheFile, 0, true}, {ReplaceOtherName, 0, false}, {ReplaceCancel, -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // Written anew in each pass, because the first case replaces it with the recording.
    makeFile(path, "old");
    std::string other = join(target_, "Other.vro");
    sys.deleteFile(other.c_str());
    // Drops the save path that a case left unused; without this the request count checked below
    // would also include earlier passes.
    fake::targets = fake::TargetDialogsLog{};
    fake::existing.replaceShown.clear();
    fake::existing.replaceAnswers = {c.answer};
    // The second path is used only when the answer asks for another name and the save dialog opens
    // again.
    fake::targets.savePaths = {path, other};
    tree().select(files_[0]);
    EXPECT_EQ(copyCommand(), c.result);
    EXPECT_EQ(fake::existing.replaceShown, std::vector<std::string>{path});
    EXPECT_EQ(holdsPattern(path, 1, 3000), c.replaced);
    EXPECT_EQ(read(path) == "old", !c.replaced);
    if (c.answer == ReplaceOtherName) {
      EXPECT_TRUE(holdsPattern(other, 1, 3000));
      EXPECT_EQ(fake::targets.saveRequests.size(), 2u);
      EXPECT_EQ(std::string(lastSingleTarget), other);
    }
    // The case before this one left Other.vro here, so an empty text shows that a cancelled copy
    // clears it.
    if (c.answer == ReplaceCancel) {
      EXPECT_EQ(std::string(lastSingleTarget), "");
    }
  }
  EXPECT_TRUE(fake::boxes.empty());
}

TEST_F(ExistingFilesTest, ReplacingAFolderFailsWithMessage56) {
  build();
  std::string path = join(target_, "A.vro");
  // A folder holds the target's name, so replacing it as a file must fail.
  ASSERT_EQ(sys.createFolder(path.c_str()), 0);
  fake::existing.replaceAnswers = {ReplaceTheFile};
  fake::targets.savePaths = {path};
  tree().select(files_[0]);
  EXPECT_EQ(copyCommand(), -1);
  EXPECT_EQ(fake::boxTexts(), std::vector<std::string>{"Error at removal of a file\n" + path});
  // The bars never moved: the copy failed before any progress was shown. An empty list passes too.
  for (const auto& [file, job] : fake::progress.fills)
    EXPECT_EQ(file + job, 0);
}

TEST_F(ExistingFilesTest, OverwriteAndSkipAskForEveryFile) {
  build();
  for (const char* name : {"A.vro", "B.vro", "C.vro"})
    makeFile(in(name), "old");
  fake::existing.existingAnswers = {ExistingOverwrite, ExistingSkip, ExistingOverwrite};
  EXPECT_EQ(copyFolderNow(), 0);
  EXPECT_EQ(fake::existing.existingShown,
            (std::vector<std::string>{in("A.vro"), in("B.vro"), in("C.vro")}));
  EXPECT_TRUE(holdsPattern(in("A.vro"), 1, 3000));
  EXPECT_EQ(read(in("B.vro")), "old");
  EXPECT_TRUE(holdsPattern(in("C.vro"), 3, 3000));
  EXPECT_EQ(copySummary.filesCopied, 2u);
  EXPECT_EQ(copySummary.filesSkipped, 1u);
  // A skipped file counts as done: two copied and one skipped make three.
  EXPECT_EQ(copyJob.filesDone, 3u);
  EXPECT_EQ(existingMode, ModeAsk);
}

struct StickyCase {
  int answer;
  bool replaced;
};

class StickyAnswerTest : public ExistingFilesTest,
                         public ::testing::WithParamInterface<StickyCase> {};

TEST_P(StickyAnswerTest, HoldsForTheRestOfTheCopyOnly) {
  build();
  for (const char* name : {"A.vro", "B.vro", "C.vro"})
    makeFile(in(name), "old");
  // One answer for three clashing files: the other two must be settled by the mode it sets.
  fake::existing.existingAnswers = {GetParam().answer};
  EXPECT_EQ(copyFolderNow(), 0);
  EXPECT_EQ(fake::existing.existingShown.size(), 1u);
  for (int i = 0; i < 3; ++i) {
    std::string name = std::string(1, static_cast<char>('A' + i)) + ".vro";
    EXPECT_EQ(holdsPattern(in(name.c_str()), 1 + i, 3000), GetParam().replaced);
  }
  // The next Copy asks again.
  EXPECT_EQ(copyFolderNow(), -1);
  // The count runs over both copies: one question in the first, one in the second. No answer is
  // queued for the second, which therefore stops at its first file with -1.
  EXPECT_EQ(fake::existing.existingShown.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(OverwriteAllAndSkipAll, StickyAnswerTest,
                         ::testing::Values(StickyCase{ExistingOverwriteAll, true},
                                           StickyCase{ExistingSkipAll, false}));

TEST_F(ExistingFilesTest, OverwriteAllOlderComparesWithTheRecordingsTime) {
  build();
  // One second on either side of the recording's 12:30:00 pins the comparison: 12:29:59 is
  // replaced, while an equal time and 12:30:01 are kept.
  makeFile(in("A.vro"), "older", {2008, 3, 15, 12, 29, 59});
  makeFile(in("B.vro"), "same", Recorded);
  makeFile(in("C.vro"), "newer", {2008, 3, 15, 12, 30, 1});
  fake::existing.existingAnswers = {ExistingOverwriteOlder};
  EXPECT_EQ(copyFolderNow(), 0);
  EXPECT_EQ(fake::existing.existingShown.size(), 1u);
  EXPECT_TRUE(holdsPattern(in("A.vro"), 1, 3000));
  EXPECT_EQ(read(in("B.vro")), "same");
  EXPECT_EQ(read(in("C.vro")), "newer");
}

TEST_F(ExistingFilesTest, RenameAutoNumbersFromTheFirstFreeName) {
  build();
  makeFile(in("A.vro"), "old");
  makeFile(in("A.001.vro"), "old");
  makeFile(in("A.002.vro"), "old");
  makeFile(in("B.vro"), "old");
  // The single answer also covers B, which has its own numbering and gets 001. C clashes with
  // nothing and keeps its name.
  fake::existing.existingAnswers = {ExistingRenameAuto};
  EXPECT_EQ(copyFolderNow(), 0);
  EXPECT_EQ(fake::existing.existingShown.size(), 1u);
  EXPECT_TRUE(holdsPattern(in("A.003.vro"), 1, 3000));
  EXPECT_TRUE(holdsPattern(in("B.001.vro"), 2, 3000));
  EXPECT_TRUE(holdsPattern(in("C.vro"), 3, 3000));
  EXPECT_EQ(read(in("A.vro")), "old");
  EXPECT_EQ(read(in("B.vro")), "old");
}

TEST_F(ExistingFilesTest, NumberedNamesOfPathsWithoutExtension) {
  std::string dir = folder();
  std::string path = join(dir, "Name");
  makeFile(path, "x");
  char numbered[TargetPathSize];
  snprintf(numbered, sizeof numbered, "%s", path.c_str());
  ASSERT_EQ(autoRenameTarget(numbered), 0);
  EXPECT_EQ(std::string(numbered), join(dir, "Name.001"));
  // Three digits are only the least width: with 001 to 1000 all taken, the next free number is
  // 1001, written with four.
  for (int i = 1; i <= 1000; ++i) {
    char name[32];
    snprintf(name, sizeof name, "Name.%03d", i);
    makeFile(join(dir, name), "x");
  }
  // The name is changed in place, so the buffer must be filled with the plain path again.
  snprintf(numbered, sizeof numbered, "%s", path.c_str());
  ASSERT_EQ(autoRenameTarget(numbered), 0);
  EXPECT_EQ(std::string(numbered), join(dir, "Name.1001"));
}

TEST_F(ExistingFilesTest, RenameOpensTheSaveDialogForThisFileOnly) {
  build();
  makeFile(in("A.vro"), "old");
  makeFile(in("B.vro"), "old");
  std::string elsewhere = join(target_, "Elsewhere.vro");
  // The second answer is for B: a rename is not sticky, so B is asked about anew. C does not exist
  // and needs none.
  fake::existing.existingAnswers = {ExistingRename, ExistingOverwrite};
  fake::targets.savePaths = {elsewhere};
  EXPECT_EQ(copyFolderNow(), 0);
  ASSERT_EQ(fake::targets.saveRequests.size(), 1u);
  EXPECT_EQ(fake::targets.saveRequests[0].folder, media_ + sys.separator);
  EXPECT_EQ(fake::targets.saveRequests[0].name, "A.vro");
  EXPECT_TRUE(holdsPattern(elsewhere, 1, 3000));
  EXPECT_EQ(read(in("A.vro")), "old");
  EXPECT_TRUE(holdsPattern(in("B.vro"), 2, 3000));
  EXPECT_TRUE(holdsPattern(in("C.vro"), 3, 3000));
}

TEST_F(ExistingFilesTest, CancelStopsTheCopy) {
  build();
  // No answer is queued, so the dialog at B ends the copy. A, copied before it, stays, and C is
  // never reached.
  makeFile(in("B.vro"), "old");
  EXPECT_EQ(copyFolderNow(), -1);
  EXPECT_TRUE(holdsPattern(in("A.vro"), 1, 3000));
  EXPECT_EQ(read(in("B.vro")), "old");
  EXPECT_FALSE(exists(in("C.vro")));
  EXPECT_TRUE(fake::boxes.empty());
  EXPECT_EQ(fake::progress.closed, 1);
}

TEST_F(ExistingFilesTest, DialogShowsBothFilesSizesAndTimes) {
  build(1234567);
  makeFile(in("A.vro"), "12345678", {2007, 1, 2, 3, 4, 5});
  fake::existing.existingAnswers = {ExistingSkip};
  copyFolderNow();
  ASSERT_EQ(fake::existing.details.size(), 1u);
  const ExistingDetails& details = fake::existing.details[0];
  // Both size texts are 17 characters wide: the number, its thousands parted by spaces, ends at
  // column 15 and two spaces follow.
  EXPECT_EQ(std::string(details.existingSizeText), std::string(14, ' ') + "8  ");
  EXPECT_EQ(std::string(details.newSizeText), "      1 234 567  ");
  // Built with the system's own formatters, so the expected text follows its date format.
  auto row = [](const LocalTime& time) {
    char date[64];
    char clock[64];
    sys.formatShortDate(time, date, sizeof date);
    sys.formatTime24(time, clock, sizeof clock);
    return std::string(date) + "   " + clock;
  };
  // The day is the fourth value, after a member left at 0: this is 2 January 2007, 03:04:05.
  LocalTime existingTime{2007, 1, 0, 2, 3, 4, 5, 0};
  LocalTime newTime{2008, 3, 0, 15, 12, 30, 0, 0};
  EXPECT_EQ(std::string(details.existingDateText), row(existingTime));
  EXPECT_EQ(std::string(details.newDateText), row(newTime));
}

TEST_F(ExistingFilesTest, TimeInTheDialogIsLeftOutOfTheCopysTime) {
  // Twelve clusters in each of three files give 36 steps of 600 ticks, 21.6 seconds, shown as 21.
  // With the dialog's wait counted it would be 00:02:21.
  build(12 * 524288);
  makeFile(in("A.vro"), "old");
  fake::existing.existingAnswers = {ExistingOverwrite};
  fake::existing.waitTicks = 120000;  // two minutes
  fake::progress.ticksPerPump = 600;
  EXPECT_EQ(copyFolderNow(), 0);
  // 36 clusters at 0.6 s each; the two minutes of the dialog do not count.
  EXPECT_EQ(fake::progress.shown().job.elapsed, "00:00:21");
}

}  // namespace
