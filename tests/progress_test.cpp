// Progress dialogs under a test clock: bars and percent, elapsed and remaining times,
// the speed line, skipped files, Abort, the main title when minimised and the main
// window's controls.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/progress_dialogs.h"
#include "app/startup.h"
#include "base/boxes.h"
#include "base/main_view.h"
#include "base/messages.h"
#include "base/progress.h"
#include "catalogue/selection.h"
#include "catalogue/tree_control.h"
#include "copy/copy_commands.h"
#include "copy/target_file.h"
#include "disk/fat.h"
#include "disk/recorder_disk.h"
#include "tests/support/copy_fixture.h"

namespace {

constexpr uint32_t Cluster = 524288;

class ProgressTest : public CopyTest {
 protected:
  // The values a text of the dialogs took in turn.
  static std::vector<std::string> valuesOf(std::string (*text)(const ProgressState&)) {
    return fake::progress.valuesOf(text);
  }
  // How far the file's or the job's bar was filled, in turn: each part done once, from
  // the first step on.
  static std::vector<double> fillsOf(double std::pair<double, double>::*bar) {
    std::vector<double> fills;
    for (const auto& shown : fake::progress.fills) {
      double fraction = shown.*bar;
      if (fraction > 0 && (fills.empty() || fills.back() != fraction)) fills.push_back(fraction);
    }
    return fills;
  }
  static std::vector<double> fileFills() { return fillsOf(&std::pair<double, double>::first); }
  static std::vector<double> jobFills() { return fillsOf(&std::pair<double, double>::second); }
  static ProgressState shown() { return fake::progress.shown(); }
};

std::string filePercent(const ProgressState& s) {
  return s.file.percent;
}
std::string fileElapsed(const ProgressState& s) {
  return s.file.elapsed;
}
std::string fileRemaining(const ProgressState& s) {
  return s.file.remaining;
}
std::string jobPercent(const ProgressState& s) {
  return s.job.percent;
}
std::string speed(const ProgressState& s) {
  return s.speed;
}

TEST_F(ProgressTest, SingleDialogShowsPercentTimesAndSpeed) {
  fake::ticks = 5000;
  openSingleProgress(10, "Copying of a file");
  EXPECT_EQ(fake::progress.opened, 1);
  EXPECT_EQ(fake::progress.kind, ProgressSingle);
  EXPECT_EQ(shown().file.text, "Copying of a file");
  EXPECT_EQ(fake::progress.abortLabel, "Abort");
  EXPECT_EQ(fake::progress.remainingLabel, "Remaining time:");
  EXPECT_EQ(fake::progress.elapsedLabel, "Total time:");
  EXPECT_FALSE(fake::mainWindow.commands.at(CommandsAll));
  EXPECT_FALSE(fake::mainWindow.clearEnabled);
  EXPECT_FALSE(mainMayClose);

  fake::progress.ticksPerPump = 300;
  for (int i = 0; i < 4; ++i)
    ASSERT_EQ(singleClusterWritten(Cluster), 0);
  // 1.2 s for 2 MiB: the first refresh.
  EXPECT_EQ(valuesOf(fileElapsed), std::vector<std::string>{"00:00:01"});
  EXPECT_EQ(shown().file.remaining, "00:00:01");
  EXPECT_EQ(shown().speed, "1.7 Mb/s (1.7 Mb/s)");
  // A tenth of the bar, and 10 per mille, a cluster.
  EXPECT_EQ(fileFills(), (std::vector<double>{0.1, 0.2, 0.3, 0.4}));
  EXPECT_EQ(valuesOf(filePercent), (std::vector<std::string>{"10.0", "20.0", "30.0", "40.0"}));

  fake::progress.ticksPerPump = 100;  // faster now
  for (int i = 0; i < 6; ++i)
    ASSERT_EQ(singleClusterWritten(Cluster), 0);
  // 600 ms more: not due, the times stay those of the first refresh.
  EXPECT_EQ(valuesOf(fileElapsed).size(), 1u);
  EXPECT_EQ(valuesOf(speed).size(), 1u);
  closeSingleProgress();
  EXPECT_EQ(shown().file.percent, "100.0");
  EXPECT_EQ(fake::progress.closed, 1);
  // Every command back; Clear only with a file chosen.
  EXPECT_TRUE(fake::mainWindow.commands.at(CommandsAll));
  EXPECT_FALSE(fake::mainWindow.clearEnabled);
  EXPECT_TRUE(mainMayClose);
}

TEST_F(ProgressTest, CurrentSpeedCoversTheTimeSinceTheLastRefresh) {
  openSingleProgress(100, "Copying of a file");
  fake::progress.ticksPerPump = 250;  // 2 MiB/s
  for (int i = 0; i < 5; ++i)
    singleClusterWritten(Cluster);
  EXPECT_EQ(shown().speed, "2.0 Mb/s (2.0 Mb/s)");
  fake::progress.ticksPerPump = 1001;  // about 0.5 MiB/s
  singleClusterWritten(Cluster);
  EXPECT_EQ(shown().speed, "0.5 Mb/s (1.3 Mb/s)");
  EXPECT_EQ(shown().file.elapsed, "00:00:02");
  // 94 clusters left at 2.251 s for 6.
  EXPECT_EQ(shown().file.remaining, "00:00:35");
  closeSingleProgress();
}

TEST_F(ProgressTest, CopyWithinASecondShowsNoTimesAndNoSpeed) {
  openSingleProgress(3, "Copying of a file");
  fake::progress.ticksPerPump = 300;
  for (int i = 0; i < 3; ++i)
    singleClusterWritten(Cluster);
  closeSingleProgress();
  EXPECT_TRUE(valuesOf(fileElapsed).empty());
  EXPECT_TRUE(valuesOf(fileRemaining).empty());
  EXPECT_TRUE(valuesOf(speed).empty());
}

TEST_F(ProgressTest, DurationsHaveAtLeastTwoDigitsOfHours) {
  // Fractions are cut off and negative times become zero. Very large ones are held at 9.2e18
  // seconds, just under the limit of a signed 64-bit integer: 2555555555555555 hours, 33 minutes
  // and 20 seconds.
  const std::pair<double, const char*> cases[] = {
      {0, "00:00:00"},       {59.9, "00:00:59"}, {3661, "01:01:01"},
      {360000, "100:00:00"}, {-5, "00:00:00"},   {1e30, "2555555555555555:33:20"},
  };
  for (const auto& [seconds, text] : cases) {
    char out[64];
    formatDuration(seconds, out, sizeof out);
    EXPECT_STREQ(out, text) << seconds;
  }
}

TEST_F(ProgressTest, AbortAsksOnceAndStopsAtTheNextCluster) {
  openSingleProgress(10, "Copying of a file");
  fake::answers = {AnswerNo, AnswerYes};
  progressAbortPressed();
  EXPECT_EQ(singleClusterWritten(Cluster), 0);
  progressAbortPressed();
  progressAbortPressed();  // the flag is on: no second question
  EXPECT_EQ(fake::boxes.size(), 2u);
  EXPECT_EQ(fake::boxes[1].text, "You are assured, what wish to interrupt process?");
  EXPECT_EQ(singleClusterWritten(Cluster), -1);
  EXPECT_EQ(fake::progress.closed, 1);
  EXPECT_TRUE(fake::mainWindow.commands.at(CommandsAll));
}

// Abort pressed again while its question is open asks nothing more: the one question
// decides.
int gQuestionsOpen = 0;
int gQuestionsAsked = 0;
int pressAbortWhileAsked(BoxKind kind, const char*, const char*) {
  if (kind != BoxQuestion) return 1;
  ++gQuestionsAsked;
  ++gQuestionsOpen;
  // Pressed from inside the outermost question only. If the code did ask again, the nested call
  // would just answer, and gQuestionsAsked would reach 2 instead of recursing without end.
  if (gQuestionsOpen == 1) progressAbortPressed();
  --gQuestionsOpen;
  return AnswerYes;
}
const BoxesView gPressingBoxes = {pressAbortWhileAsked};

TEST_F(ProgressTest, AbortPressedDuringItsQuestionAsksNoSecondOne) {
  openSingleProgress(10, "Copying of a file");
  // The view is swapped only around the press, then the usual fake is put back.
  setBoxesView(&gPressingBoxes);
  progressAbortPressed();
  setBoxesView(fake::boxesView());
  EXPECT_EQ(gQuestionsAsked, 1);
  EXPECT_EQ(singleClusterWritten(Cluster), -1);
}

TEST_F(ProgressTest, DoubleDialogFollowsTheFileAndTheWholeCopy) {
  fake::mainWindow.minimized = true;
  openDoubleProgress(8, "Copying of a folder:  MEDIA");
  EXPECT_EQ(fake::progress.kind, ProgressDouble);
  EXPECT_EQ(shown().job.text, "Copying of a folder:  MEDIA");
  EXPECT_EQ(fake::progress.remainingLabel, "Remaining time:");
  EXPECT_EQ(fake::progress.elapsedLabel, "Total time:");
  fake::progress.ticksPerPump = 600;
  startFileInDouble(2, "Copying of a file:   1  ( 3 )");
  EXPECT_EQ(doubleClusterWritten(Cluster), 0);
  EXPECT_EQ(fake::mainWindow.title, "12.5% Ravelin");
  EXPECT_EQ(doubleClusterWritten(Cluster), 0);
  markFileFinished();
  finishFileInDouble();
  EXPECT_EQ(fileFills(), (std::vector<double>{0.5, 1}));
  EXPECT_EQ(shown().file.percent, "100.0");
  // At 1.2 s both bars refresh; only the whole copy has a speed.
  EXPECT_EQ(shown().file.elapsed, "00:00:01");
  EXPECT_EQ(shown().job.elapsed, "00:00:01");
  EXPECT_EQ(shown().job.remaining, "00:00:03");
  EXPECT_EQ(valuesOf(speed).size(), 1u);

  skipFileProgress(3 * uint64_t{Cluster} + 1);  // four clusters at once
  EXPECT_EQ(jobFills().back(), 0.75);
  EXPECT_EQ(shown().job.percent, "75.0");
  EXPECT_EQ(fake::mainWindow.title, "75.0% Ravelin");
  finishFileInDouble();  // a second end of the same file changes nothing
  EXPECT_EQ(fileFills().size(), 2u);

  startFileInDouble(2, "Copying of a file:   3  ( 3 )");
  doubleClusterWritten(Cluster);
  doubleClusterWritten(Cluster);
  markFileFinished();
  finishFileInDouble();
  selection.chosenCount = 2;
  markCopyFinished();
  closeDoubleProgress();
  EXPECT_EQ(shown().job.percent, "100.0");
  EXPECT_EQ(fake::mainWindow.title, "100% Ravelin");
  EXPECT_TRUE(fake::mainWindow.clearEnabled);
  EXPECT_EQ(fake::progress.closed, 1);
}

TEST_F(ProgressTest, CopyThatStopsShortNeverShowsAHundredPercent) {
  image::DiskImage disk;
  uint32_t first = disk.addFile(image::DiskImage::Root, "F", "vro", 4 * Cluster);
  saveDrive(0, disk);
  attach(1);
  ASSERT_EQ(findRecorderDisk(), 0);
  ASSERT_EQ(loadFat1(), 0);
  std::string target = folder();
  TreeItem root = addFolder(NoItem, "HDD_LG");
  TreeItem media = addFolder(root, "MEDIA");
  TreeItem file = addFile(media, "Film.vro", first, 4 * Cluster);
  fake::mainWindow.minimized = true;
  struct Case {
    const char* what;
    TreeItem item;
  } const cases[] = {{"single file", file}, {"folder", media}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake::progress = fake::ProgressLog{};
    fake::progress.abortAtPump = 2;
    fake::targets.savePaths = {join(target, "Film.vro")};
    fake::targets.folders = {target};
    fake::mainWindow.title.clear();
    tree().select(c.item);
    EXPECT_EQ(copyCommand(), -1);
    EXPECT_TRUE(valuesOf(filePercent).empty() || valuesOf(filePercent).back() != "100.0");
    for (const std::string& text : valuesOf(jobPercent))
      EXPECT_NE(text, "100.0");
    EXPECT_EQ(fake::mainWindow.title, MainWindowTitle);
  }
}

TEST_F(ProgressTest, FolderOfEmptyFilesOpensAndClosesWithoutFilling) {
  std::string target = folder();
  TreeItem root = addFolder(NoItem, "HDD_LG");
  TreeItem media = addFolder(root, "MEDIA");
  addFile(media, "One.txt", 0, 0);
  addFile(media, "Two.txt", 0, 0);
  tree().select(media);
  fake::targets.folders.push_back(target);
  EXPECT_EQ(copyCommand(), 0);
  EXPECT_EQ(fake::progress.opened, 1);
  EXPECT_EQ(fake::progress.closed, 1);
  EXPECT_TRUE(fileFills().empty());
  EXPECT_TRUE(jobFills().empty());
  EXPECT_TRUE(exists(join(join(target, "MEDIA"), "Two.txt")));
  EXPECT_TRUE(fake::boxes.empty());
}

// The image's dialog shows the lines it is given and its bar of the area; a new area
// starts the bar empty again, and a wait for a stalled read leaves the imager's times.
TEST_F(ProgressTest, ImageDialogShowsItsLinesAndTheAreasBar) {
  fake::mainWindow.minimized = true;
  ASSERT_EQ(openImageProgress(), 0);
  EXPECT_EQ(fake::progress.kind, ProgressImage);
  EXPECT_FALSE(fake::mainWindow.commands.at(CommandsAll));
  EXPECT_FALSE(fake::mainWindow.clearEnabled);
  ProgressState lines;
  lines.area = "Area 1 of 4";
  lines.rate = "rate";
  lines.file.remaining = "00:01:40";
  showImageProgress(lines, 50, 200);
  EXPECT_EQ(shown().area, "Area 1 of 4");
  EXPECT_EQ(shown().rate, "rate");
  EXPECT_EQ(shown().file.percent, "25.0");
  EXPECT_EQ(shown().file.fraction(), 0.25);
  EXPECT_EQ(fake::mainWindow.title, "25.0% Ravelin");
  uint32_t firstBar = shown().file.begun;

  fake::ticks += 5000;
  tickProgress();
  EXPECT_EQ(shown().file.remaining, "00:01:40");
  EXPECT_TRUE(shown().file.elapsed.empty());
  EXPECT_TRUE(shown().speed.empty());

  lines.area = "Area 2 of 4";
  showImageProgress(lines, 0, 1000);
  EXPECT_NE(shown().file.begun, firstBar);
  EXPECT_EQ(shown().file.percent, "0.0");
  EXPECT_EQ(shown().file.fraction(), 0);
  showImageProgress(lines, 1000, 1000);
  EXPECT_EQ(shown().file.percent, "100.0");
  closeImageProgress();
  EXPECT_EQ(fake::progress.closed, 1);
  EXPECT_EQ(fake::mainWindow.title, "100% Ravelin");
  EXPECT_TRUE(mainMayClose);
}

// A command of several long steps (a search in phases) shows one dialog from its first
// step to its end: the dialog is not closed between the steps, the main window's
// controls are not given back, and an Abort in one step stops the later ones.
TEST_F(ProgressTest, CommandOfSeveralStepsKeepsOneDialogUp) {
  beginProgressCommand();
  openSingleProgress(2, "first");
  EXPECT_EQ(singleClusterWritten(Cluster), 0);
  closeSingleProgress();
  EXPECT_EQ(fake::progress.closed, 0);
  EXPECT_TRUE(workRunning());
  EXPECT_FALSE(mainMayClose);
  EXPECT_FALSE(fake::mainWindow.commands.at(CommandsAll));
  EXPECT_FALSE(fake::mainWindow.clearEnabled);
  fake::progress.abortAtPump = fake::progress.pumps;
  openSingleProgress(3, "second");
  EXPECT_EQ(singleClusterWritten(Cluster), -1);
  openSingleProgress(3, "third");
  EXPECT_EQ(singleClusterWritten(Cluster), -1);
  closeSingleProgress();
  EXPECT_EQ(fake::progress.closed, 0);
  endProgressCommand();
  EXPECT_EQ(fake::progress.closed, 1);
  EXPECT_FALSE(workRunning());
  EXPECT_TRUE(mainMayClose);
  EXPECT_TRUE(fake::mainWindow.commands.at(CommandsAll));
  // The system was told of the work once, with its reason.
  EXPECT_EQ(fake::work.begun, std::vector<std::string>{messageText(MsgWorkRunning)});
  EXPECT_EQ(fake::work.ended, 1);
}

// The session ends while a copy writes: the file being written is deleted at once, and
// the copy stops as an Abort stops it, telling nothing.
TEST_F(ProgressTest, SessionEndingDuringACopyDeletesTheFileBeingWritten) {
  image::DiskImage disk;
  uint32_t a = disk.addFile(image::DiskImage::Root, "A", "vro", 4 * Cluster, {}, 1);
  openDisk(disk);
  tree().select(addFile(addFolder(NoItem, "HDD_LG"), "A.vro", a, 4 * Cluster));
  std::string target = folder();
  fake::targets.savePaths.push_back(join(target, "A.vro"));
  fake::progress.atPump = [](int pump) {
    if (pump == 1) endSessionDuringWork();
  };
  EXPECT_EQ(copyCommand(), -1);
  EXPECT_TRUE(fake::boxes.empty()) << fake::boxTexts().front();
  EXPECT_TRUE(std::filesystem::is_empty(target));
  EXPECT_EQ(fake::work.begun, std::vector<std::string>{messageText(MsgWorkRunning)});
  EXPECT_EQ(fake::work.ended, 1);
  // Without long work running, the session's end changes nothing.
  endSessionDuringWork();
  EXPECT_EQ(currentTarget, NoHandle);
}

}  // namespace
