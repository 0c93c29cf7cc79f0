// The Copy command: single files, folder trees and chosen files, the target paths it
// builds, the counting passes, the path limit, and what stays behind after a failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/main_view.h"
#include "catalogue/selection.h"
#include "catalogue/tree_control.h"
#include "copy/copy_commands.h"
#include "copy/extract.h"
#include "copy/target_checks.h"
#include "platform/system.h"
#include "tests/support/copy_fixture.h"

namespace {

// The cluster size used for test files and progress counts: 3000000 bytes take 6 clusters and
// 4000000 take 8, since a partly filled cluster counts whole.
constexpr uint64_t Cluster = 524288;

// Paths in the order they were asked for, exactly as the copy code spelled them.
std::vector<std::string> gFolders;
int (*gRealCreateFolder)(const char*) = nullptr;
// Notes the path before calling the real function, so refused creations are listed too.
// gRealCreateFolder must be set before this is installed.
int recordFolder(const char* path) {
  gFolders.emplace_back(path);
  return gRealCreateFolder(path);
}

// Runs copy commands on a disk image with a hand-built catalogue tree. Tests queue the answers of
// the folder and save dialogs, call copyCommand, then look at the files written, the boxes, the
// progress states and the folder calls.
class CopyCommandsTest : public CopyTest {
 protected:
  void SetUp() override {
    CopyTest::SetUp();
    gFolders.clear();
    // Taken before the line below replaces it; in the other order recordFolder would call itself
    // without end.
    gRealCreateFolder = sys.createFolder;
    sys.createFolder = recordFolder;
    target_ = folder();
  }

  // Files of the recorder disk and the catalogue the scan would make of them:
  // HDD_LG / MEDIA / {Music / Song.mp3, Empty /, Nested / Deeper /, Wedding.avi, Zero.txt}
  void buildMedia() {
    // The last argument of addFile is the pattern number that holdsPattern expects in the copy.
    // Both files lie in the root of the image; the folders exist only in the catalogue tree, which
    // is what the copy follows.
    image::DiskImage disk;
    uint32_t song = disk.addFile(image::DiskImage::Root, "Song", "mp3", 3000000, {}, 1);
    uint32_t wedding = disk.addFile(image::DiskImage::Root, "Wedding", "avi", 4000000, {}, 2);
    openDisk(disk);
    root_ = addFolder(NoItem, "HDD_LG");
    media_ = addFolder(root_, "MEDIA");
    // Tests reach items by position under MEDIA, so the order Music, Empty, Nested, Wedding.avi,
    // Zero.txt must stay.
    TreeItem music = addFolder(media_, "Music");
    addFile(music, "Song.mp3", song, 3000000);
    addFolder(media_, "Empty");
    TreeItem nested = addFolder(media_, "Nested");
    addFolder(nested, "Deeper");
    addFile(media_, "Wedding.avi", wedding, 4000000);
    // An empty file has no data in the image: first cluster 0 and size 0.
    addFile(media_, "Zero.txt", 0, 0);
  }

  // Chooses an item as a double click does.
  void choose(TreeItem item) {
    // The double click acts on the selected item, so the selection has to come first. It also
    // stays on that item afterwards, and a test that needs another one selects it again. A failed
    // ASSERT here leaves only this helper, not the test.
    tree().select(item);
    ASSERT_TRUE(chooseByDoubleClick(false));
  }

  // The folder the queued dialog answers usually name.
  std::string target_;
  TreeItem root_ = NoItem;
  TreeItem media_ = NoItem;
};

TEST_F(CopyCommandsTest, FolderCopyRecreatesTheTreeWithoutEmptyFolders) {
  buildMedia();
  tree().select(media_);
  // Answers the next folder dialog. With nothing queued the dialog counts as cancelled.
  fake::targets.folders.push_back(target_);
  EXPECT_EQ(copyCommand(), 0);
  EXPECT_TRUE(fake::boxes.empty());
  std::string media = join(target_, "MEDIA");
  EXPECT_TRUE(holdsPattern(join(join(media, "Music"), "Song.mp3"), 1, 3000000));
  EXPECT_TRUE(holdsPattern(join(media, "Wedding.avi"), 2, 4000000));
  EXPECT_TRUE(holdsPattern(join(media, "Zero.txt"), 0, 0));
  EXPECT_FALSE(exists(join(media, "Empty")));
  // Nested is made because it has an item, even though that item is only a folder; Deeper and
  // Empty have none and are left out.
  EXPECT_TRUE(exists(join(media, "Nested")));
  EXPECT_FALSE(exists(join(join(media, "Nested"), "Deeper")));
  EXPECT_EQ(fake::targets.browseTitles,
            std::vector<std::string>{"Will choose a disk or a folder for recording"});
  EXPECT_EQ(copyJob.fileCount, 3u);
  EXPECT_EQ(copyJob.filesDone, 3u);
  // Song.mp3 gives 6 clusters and Wedding.avi 8; the empty file adds nothing to the bar but is
  // still counted among the three files.
  EXPECT_EQ(copyJob.progressClusters, 6u + 8u);
  EXPECT_EQ(copySummary.filesCopied, 3u);
  EXPECT_EQ(fake::progress.kind, ProgressDouble);
  EXPECT_EQ(fake::progress.opened, 1);
  EXPECT_EQ(fake::progress.closed, 1);
  EXPECT_EQ(fake::progress.shown().job.text, "Copying of a folder:  MEDIA");
  EXPECT_EQ(fake::progress.shown().job.percent, "100.0");
  // The empty file starts no bar: the last file text is the one of Wedding.avi.
  EXPECT_EQ(fake::progress.shown().file.text, "Copying of a file:   2  ( 3 )");
}

TEST_F(CopyCommandsTest, ProgressTextNamesTheFileNumberAndTheCount) {
  image::DiskImage disk;
  std::vector<uint32_t> firsts;
  for (int i = 0; i < 17; ++i)
    firsts.push_back(disk.addFile(image::DiskImage::Root, "F", "vro", 100, {}, i));
  openDisk(disk);
  TreeItem root = addFolder(NoItem, "HDD_LG");
  TreeItem folder = addFolder(root, "MEDIA");
  for (int i = 0; i < 17; ++i)
    addFile(folder, "F" + std::to_string(100 + i) + ".vro", firsts[i], 100);
  tree().select(folder);
  fake::targets.folders.push_back(target_);
  ASSERT_EQ(copyCommand(), 0);
  bool seen = false;
  // The last state names a later file, so the text for the third has to be looked for among all
  // recorded states.
  for (const ProgressState& state : fake::progress.states)
    seen = seen || state.file.text == "Copying of a file:   3  ( 17 )";
  EXPECT_TRUE(seen);
}

TEST_F(CopyCommandsTest, CopyIntoTheRootOfAVolumeBuildsSingleSeparators) {
  buildMedia();
  tree().select(media_);
  // A path that already ends in a separator, as the root of a volume does.
  fake::targets.folders.push_back(target_ + sys.separator);
  ASSERT_EQ(copyCommand(), 0);
  ASSERT_FALSE(gFolders.empty());
  // Compares the recorded strings and not the disk, because a file system usually accepts a
  // doubled separator and would hide it. The parent must also come before its child.
  EXPECT_EQ(gFolders[0], join(target_, "MEDIA"));
  EXPECT_EQ(gFolders[1], join(join(target_, "MEDIA"), "Music"));
}

TEST_F(CopyCommandsTest, NothingSelectedAndNothingChosenIsMessage32) {
  buildMedia();
  // buildMedia selects nothing, so the command must stop before it opens the folder dialog.
  EXPECT_EQ(copyCommand(), -1);
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(fake::boxes[0].text, "The file or folder for copying is not chosen.");
  EXPECT_TRUE(fake::targets.browseTitles.empty());
}

TEST_F(CopyCommandsTest, FolderWithoutItemsIsMessage92) {
  buildMedia();
  // The second child of MEDIA. An empty folder is refused as the source of a copy, while inside a
  // larger copy it is just skipped.
  tree().select(tree().nextSibling(tree().firstChild(media_)));  // Empty
  fake::targets.folders.push_back(target_);
  EXPECT_EQ(copyCommand(), -1);
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(fake::boxes[0].text, "In the specified folder there are no files for copying.");
  // Refused before anything is created, although a target was ready.
  EXPECT_TRUE(gFolders.empty());
}

TEST_F(CopyCommandsTest, CancelledBrowseWritesNothing) {
  buildMedia();
  tree().select(media_);
  // No folder is queued, so the dialog is cancelled. The result is -1 as for a failure, but
  // without a message.
  EXPECT_EQ(copyCommand(), -1);
  EXPECT_TRUE(fake::boxes.empty());
  EXPECT_TRUE(gFolders.empty());
  EXPECT_EQ(fake::progress.opened, 0);
}

TEST_F(CopyCommandsTest, FolderThatCannotBeCreatedStopsWithMessage93) {
  buildMedia();
  tree().select(media_);
  // Neither level exists, and creating a folder makes one level only, so MEDIA fails for want of a
  // parent.
  std::string missing = join(join(target_, "missing"), "deeper");
  fake::targets.folders.push_back(missing);
  EXPECT_EQ(copyCommand(), -1);
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(fake::boxes[0].text,
            join(missing, "MEDIA") + "\nSystem error at creation of a folder.");
}

TEST_F(CopyCommandsTest, FolderCopyStopsAtTheFirstFailingFileAndKeepsTheOnesBefore) {
  image::DiskImage disk;
  uint32_t a = disk.addFile(image::DiskImage::Root, "A", "vro", 2 * Cluster, {}, 1);
  uint32_t b = disk.addFile(image::DiskImage::Root, "B", "vro", 3 * Cluster, {}, 2);
  uint32_t c = disk.addFile(image::DiskImage::Root, "C", "vro", 1000, {}, 3);
  // B needs three clusters, but the entry of its second one now holds the FAT32 end mark, so the
  // chain stops one cluster short of the size.
  disk.setFat1(b + 1, 0x0FFFFFFF);
  openDisk(disk);
  TreeItem root = addFolder(NoItem, "HDD_LG");
  TreeItem folder = addFolder(root, "MEDIA");
  addFile(folder, "A.vro", a, 2 * Cluster);
  addFile(folder, "B.vro", b, 3 * Cluster);
  addFile(folder, "C.vro", c, 1000);
  tree().select(folder);
  fake::targets.folders.push_back(target_);
  EXPECT_EQ(copyCommand(), -1);
  std::string media = join(target_, "MEDIA");
  EXPECT_TRUE(holdsPattern(join(media, "A.vro"), 1, 2 * Cluster));
  // The failed file leaves nothing behind and C is never started, while the finished A stays.
  EXPECT_FALSE(exists(join(media, "B.vro")));
  EXPECT_FALSE(exists(join(media, "C.vro")));
  EXPECT_TRUE(fake::shown("The attribute of the end of clusters is unexpectedly found."));
  EXPECT_EQ(fake::progress.closed, 1);
  // The commands must be available again after a failed copy too.
  EXPECT_TRUE(fake::mainWindow.commands.at(CommandsAll));
}

// A file takes a name first: a folder of that name is written beside it under the next
// numbered name, as the mount shows it, instead of failing on the file.
TEST_F(CopyCommandsTest, FolderWhoseNameAFileTookIsNumbered) {
  image::DiskImage disk;
  uint32_t clip = disk.addFile(image::DiskImage::Root, "Clip", "", 1000, {}, 1);
  uint32_t inner = disk.addFile(image::DiskImage::Root, "f", "avi", 2000, {}, 2);
  openDisk(disk);
  TreeItem root = addFolder(NoItem, "HDD_LG");
  TreeItem folder = addFolder(root, "MEDIA");
  addFile(folder, "Clip?", clip, 1000);
  // Both '?' and ':' become '_', so the file and the folder ask for the same name, Clip_. The file
  // comes first and gets it; the folder becomes Clip_.001, and its contents must follow it there.
  TreeItem same = addFolder(folder, "Clip:");
  addFile(same, "f.avi", inner, 2000);
  tree().select(folder);
  fake::targets.folders.push_back(target_);
  ASSERT_EQ(copyCommand(), 0);
  EXPECT_TRUE(fake::boxes.empty());
  std::string media = join(target_, "MEDIA");
  EXPECT_TRUE(holdsPattern(join(media, "Clip_"), 1, 1000));
  EXPECT_TRUE(holdsPattern(join(join(media, "Clip_.001"), "f.avi"), 2, 2000));
}

TEST_F(CopyCommandsTest, PathLimitIsInclusiveAndStopsBeforeTheTargetIsTouched) {
  image::DiskImage disk;
  uint32_t a = disk.addFile(image::DiskImage::Root, "A", "vro", 1000, {}, 1);
  openDisk(disk);
  TreeItem root = addFolder(NoItem, "HDD_LG");
  TreeItem folder = addFolder(root, "MEDIA");
  addFile(folder, "Film.vro", a, 1000);
  std::string path = join(join(target_, "MEDIA"), "Film.vro");
  // Counts characters and switches off the limit on single names, so only the length of the whole
  // path decides.
  sys.pathLimitsInBytes = false;
  sys.maxNameLength = 0;

  // A path exactly as long as the limit must pass.
  sys.maxPathLength = static_cast<uint32_t>(path.size());
  tree().select(folder);
  fake::targets.folders.push_back(target_);
  EXPECT_EQ(copyCommand(), 0);
  EXPECT_TRUE(holdsPattern(path, 1, 1000));
  // Removed so that the check after the second run shows what that run wrote, not the first copy.
  ASSERT_EQ(sys.deleteFile(path.c_str()), 0);

  // One less than the path needs, so the same copy is now refused.
  sys.maxPathLength = static_cast<uint32_t>(path.size() - 1);
  fake::targets.folders.push_back(target_);
  EXPECT_EQ(copyCommand(), -1);
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(
      fake::boxes[0].text,
      path + "\n\nThe number of symbols in a full name of a file exceeds a limit for windows.");
  EXPECT_FALSE(exists(path));
  // The question about an existing file must not come up for a path that is refused for its
  // length.
  EXPECT_TRUE(fake::existing.existingShown.empty());
}

TEST_F(CopyCommandsTest, PathLimitsOfTheSystem) {
  std::string base = sys.separator == '/' ? "/tmp" : "C:";
  // Fills the path with 'a' up to the full length asked for. The length includes the base and the
  // separator, so it must exceed both.
  auto pathOf = [&](size_t length) {
    std::string path = base + sys.separator;
    return path + std::string(length - path.size(), 'a');
  };
  if (sys.pathLimitsInBytes) {
    // Linux: the whole path by PATH_MAX, each name by NAME_MAX, in bytes, less the two
    // bytes a temporary name adds.
    EXPECT_EQ(checkPathLength((base + sys.separator + std::string(253, 'n')).c_str()), 0);
    // 253 bytes plus the two for the temporary name make 255, the most NAME_MAX allows; 254 would
    // need 256.
    EXPECT_EQ(checkPathLength((base + sys.separator + std::string(254, 'n')).c_str()), -1);
    std::string deep = base;
    // Each folder adds 201 bytes with its separator. From the 4 bytes of "/tmp" twenty fit, giving
    // 4024; the next would pass 4093.
    while (deep.size() + 201 <= 4093)
      deep += sys.separator + std::string(200, 'd');
    // Fills the rest with a name of 68 bytes, well within the limit for names, so only the whole
    // path is tested. 4093 and the two temporary bytes make 4095, which leaves one for the NUL in
    // PATH_MAX.
    deep += sys.separator + std::string(4093 - deep.size() - 1, 'f');
    ASSERT_EQ(deep.size(), 4093u);
    EXPECT_EQ(checkPathLength(deep.c_str()), 0);
    EXPECT_EQ(checkPathLength((deep + "g").c_str()), -1);
    // A name of 255 two-byte characters is 510 bytes: too long.
    std::string wide;
    for (int i = 0; i < 255; ++i)
      wide += "\xD0\x96";
    EXPECT_EQ(checkPathLength((base + sys.separator + wide).c_str()), -1);
  } else {
    EXPECT_EQ(checkPathLength(pathOf(255).c_str()), 0);
    EXPECT_EQ(checkPathLength(pathOf(256).c_str()), -1);
  }
  // One box for each refusal: the 254-byte name, the path of 4094 bytes and the two-byte
  // characters, or the single path of 256 characters in the other branch.
  EXPECT_EQ(fake::countShown("exceeds a limit for windows."), sys.pathLimitsInBytes ? 3 : 1);
}

TEST_F(CopyCommandsTest, TwoSingleCopiesOfferTheFolderOfTheFirst) {
  buildMedia();
  // The fourth child of MEDIA; the text check below catches a tree whose order has changed.
  TreeItem wedding =
      tree().nextSibling(tree().nextSibling(tree().nextSibling(tree().firstChild(media_))));
  ASSERT_EQ(itemText(wedding), "  Wedding.avi");
  // A name other than the one offered, to show that the path from the save dialog is used whole.
  std::string chosen = join(target_, "renamed.avi");
  tree().select(wedding);
  fake::targets.savePaths.push_back(chosen);
  ASSERT_EQ(copyCommand(), 0);
  EXPECT_TRUE(holdsPattern(chosen, 2, 4000000));
  EXPECT_EQ(fake::targets.saveRequests[0].folder, "");
  EXPECT_EQ(fake::targets.saveRequests[0].name, "Wedding.avi");
  EXPECT_EQ(std::string(lastSingleTarget), chosen);
  EXPECT_EQ(fake::progress.kind, ProgressSingle);

  tree().select(wedding);
  // The only queued path is used up, so this dialog is cancelled. The request is recorded all the
  // same and shows the folder that was offered.
  ASSERT_EQ(copyCommand(), -1);  // cancelled
  ASSERT_EQ(fake::targets.saveRequests.size(), 2u);
  // Only the folder of the last target is offered again, with its separator; the name comes from
  // the item, not from "renamed.avi".
  EXPECT_EQ(fake::targets.saveRequests[1].folder, target_ + sys.separator);
  EXPECT_EQ(fake::targets.saveRequests[1].name, "Wedding.avi");
  // Cancelling forgets the last target, which is why the third request offers no folder.
  EXPECT_EQ(std::string(lastSingleTarget), "");

  tree().select(wedding);
  // Cancelled as well; only the recorded request matters here.
  copyCommand();
  EXPECT_EQ(fake::targets.saveRequests[2].folder, "");
}

TEST_F(CopyCommandsTest, ChosenFilesAreCopiedEvenWithAFolderSelected) {
  buildMedia();
  TreeItem music = tree().firstChild(media_);
  TreeItem song = tree().firstChild(music);
  choose(song);
  // Moves the selection to the folder, so the two possible sources differ and the chosen file has
  // to win.
  tree().select(media_);
  fake::targets.folders.push_back(target_);
  ASSERT_EQ(copyCommand(), 0);
  // A chosen file goes straight into the target, without the Music and MEDIA folders above it.
  EXPECT_TRUE(holdsPattern(join(target_, "Song.mp3"), 1, 3000000));
  EXPECT_FALSE(exists(join(target_, "MEDIA")));
  // A copied file leaves the choice: the count, its mark, its text and the line in the main window
  // must all agree.
  EXPECT_EQ(selection.chosenCount, 0u);
  EXPECT_EQ(node(song).chosenMark, 0);
  EXPECT_EQ(itemText(song), "  Song.mp3");
  EXPECT_EQ(fake::progress.shown().job.text, "Copying of the chosen files");
  EXPECT_EQ(fake::mainWindow.countLine, "");
  EXPECT_FALSE(fake::mainWindow.clearEnabled);
}

// Adds a title with three parts and an ordinary file beside it, so tests can choose parts through
// the title, one by one, or mixed with other files. build must run before the items are used.
class TitleCopyTest : public CopyCommandsTest {
 protected:
  void build() {
    image::DiskImage disk;
    // The first part fills exactly one cluster and the other two run 100 and 200 bytes into a
    // second. Pattern numbers 10 to 12, and 20 for the other file, tell the copies apart.
    for (int i = 0; i < 3; ++i)
      parts_[i] = disk.addFile(image::DiskImage::Root, "P", "vro", Cluster + 100 * i, {}, 10 + i);
    other_ = disk.addFile(image::DiskImage::Root, "O", "vro", 5000, {}, 20);
    openDisk(disk);
    TreeItem root = addFolder(NoItem, "HDD_LG");
    media_ = addFolder(root, "MEDIA");
    title_ = addTitle(media_, "News [3]");
    for (int i = 0; i < 3; ++i) {
      partItems_[i] =
          addPart(title_, "News.00" + std::to_string(i + 1) + ".vro", parts_[i], Cluster + 100 * i);
    }
    otherItem_ = addFile(media_, "Other.vro", other_, 5000);
  }

  uint32_t parts_[3] = {};
  uint32_t other_ = 0;
  TreeItem title_ = NoItem;
  TreeItem partItems_[3] = {};
  TreeItem otherItem_ = NoItem;
};

TEST_F(TitleCopyTest, PartsChosenThroughTheTitleLandInItsFolder) {
  build();
  choose(title_);
  choose(otherItem_);
  // Choosing the title counts its three parts and not the title itself; Other.vro makes four.
  EXPECT_EQ(selection.chosenCount, 4u);
  EXPECT_EQ(node(title_).chosenParts, 3);
  fake::targets.folders.push_back(target_);
  ASSERT_EQ(copyCommand(), 0);
  // Parts land in a folder named after their title, while Other.vro lies directly in the target.
  std::string title = join(target_, "News [3]");
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(holdsPattern(join(title, "News.00" + std::to_string(i + 1) + ".vro"), 10 + i,
                             Cluster + 100 * i));
  }
  EXPECT_TRUE(holdsPattern(join(target_, "Other.vro"), 20, 5000));
  EXPECT_EQ(selection.chosenCount, 0u);
  EXPECT_EQ(selection.chosenBytes, 0u);
  // The title was never copied itself; it must lose its mark and bold text once none of its parts
  // is chosen.
  EXPECT_EQ(node(title_).chosenMark, 0);
  EXPECT_EQ(node(title_).chosenParts, 0);
  EXPECT_EQ(itemText(title_), "  News [3]");
  EXPECT_EQ(itemState(title_) & TreeStateBold, 0u);
}

TEST_F(TitleCopyTest, ClearedTitleChosenAgainLeavesTheListWithItsLastPart) {
  build();
  choose(title_);
  // Clearing must also take the title's own part count back to 0. A leftover would make the second
  // choice show more than 3 and never return to 0 as the parts are copied.
  clearChosen();
  EXPECT_EQ(node(title_).chosenParts, 0);
  choose(title_);
  EXPECT_EQ(node(title_).chosenParts, 3);
  fake::targets.folders.push_back(target_);
  ASSERT_EQ(copyCommand(), 0);
  EXPECT_EQ(node(title_).chosenMark, 0);
  EXPECT_EQ(node(title_).chosenParts, 0);
  EXPECT_EQ(itemState(title_) & TreeStateBold, 0u);
}

TEST_F(TitleCopyTest, APartChosenAloneLandsInTheTitleFolderAndLeavesTheCountAtZero) {
  build();
  // Only the part is chosen, yet its copy still goes into the title's folder, and the title's
  // count must go up and back with it.
  choose(partItems_[1]);
  fake::targets.folders.push_back(target_);
  ASSERT_EQ(copyCommand(), 0);
  EXPECT_TRUE(holdsPattern(join(join(target_, "News [3]"), "News.002.vro"), 11, Cluster + 100));
  EXPECT_EQ(node(title_).chosenParts, 0);
  EXPECT_EQ(node(partItems_[1]).chosenMark, 0);
}

TEST_F(TitleCopyTest, AbortHalfwayLeavesTheRestChosen) {
  build();
  choose(partItems_[0]);
  choose(partItems_[1]);
  choose(partItems_[2]);
  // The third cluster written is the first of the second part.
  fake::progress.abortAtPump = 2;
  fake::targets.folders.push_back(target_);
  EXPECT_EQ(copyCommand(), -1);
  // An abort by the user returns -1 without a message box.
  EXPECT_TRUE(fake::boxes.empty());
  std::string title = join(target_, "News [3]");
  EXPECT_TRUE(holdsPattern(join(title, "News.001.vro"), 10, Cluster));
  EXPECT_FALSE(exists(join(title, "News.002.vro")));
  EXPECT_FALSE(exists(join(title, "News.003.vro")));
  // A file loses its mark as soon as its own copy is done, not at the end of the job, so an abort
  // keeps exactly the unfinished ones chosen.
  EXPECT_EQ(node(partItems_[0]).chosenMark, 0);
  EXPECT_EQ(node(partItems_[1]).chosenMark, 1);
  EXPECT_EQ(node(partItems_[2]).chosenMark, 1);
  EXPECT_EQ(selection.chosenCount, 2u);
  EXPECT_EQ(fake::mainWindow.countLine, "Chosen files: 2");
  EXPECT_TRUE(fake::mainWindow.clearEnabled);

  // The next copy takes only the rest.
  fake::progress.abortAtPump = -1;
  fake::targets.folders.push_back(target_);
  ASSERT_EQ(copyCommand(), 0);
  EXPECT_TRUE(holdsPattern(join(title, "News.002.vro"), 11, Cluster + 100));
  EXPECT_TRUE(holdsPattern(join(title, "News.003.vro"), 12, Cluster + 200));
  // The finished part is not tried again and the aborted one left no file, so nothing is in the
  // way.
  EXPECT_TRUE(fake::existing.existingShown.empty());
  EXPECT_EQ(selection.chosenCount, 0u);
}

TEST_F(CopyCommandsTest, ChosenCountThatDisagreesWithTheMarksIsMessage81) {
  buildMedia();
  choose(tree().firstChild(tree().firstChild(media_)));
  // One file is marked, but the count is forced to 2 to make them disagree.
  selection.chosenCount = 2;
  fake::targets.folders.push_back(target_);
  EXPECT_EQ(copyCommand(), -1);
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(fake::boxes[0].text, "Unknown error of work with the list.");
  // The mismatch is found while counting, before the progress window opens.
  EXPECT_EQ(fake::progress.opened, 0);
}

// Every file and folder below root, as paths relative to it.
std::set<std::string> listTree(const std::string& root) {
  std::set<std::string> names;
  // Visits folders as well as files. generic_string gives '/' on every system, so one expected
  // list does for all, and the set removes the dependence on directory order.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    names.insert(std::filesystem::relative(entry.path(), root).generic_string());
  return names;
}

TEST_F(CopyCommandsTest, HostileNamesStayInsideTheChosenFolder) {
  image::DiskImage disk;
  std::vector<uint32_t> firsts;
  // Seven small files, one for each name below, with patterns 0 to 6.
  for (int i = 0; i < 7; ++i)
    firsts.push_back(disk.addFile(image::DiskImage::Root, "F", "vro", 700, {}, i));
  openDisk(disk);
  TreeItem root = addFolder(NoItem, "HDD_LG");
  // Made of dots alone, so it becomes "_" and cannot lead to the parent folder.
  TreeItem dots = addFolder(root, "..");
  addFile(dots, "../evil.vro", firsts[0], 700);
  addFile(dots, "a/b\\c:d*e?f\"g<h>i|j.vro", firsts[1], 700);
  // Windows drops a dot or space at the end of a name, so both are replaced: "name__".
  addFile(dots, "name. ", firsts[2], 700);
  addFile(dots, "...", firsts[3], 700);
  TreeItem escape = addFolder(dots, "../../escape");
  // CON is a device name on Windows even with an extension, so it gets an underscore and becomes
  // CON_.vro.
  addFile(escape, "CON.vro", firsts[4], 700);
  TreeItem title = addTitle(root, "../up [2]");
  TreeItem part = addPart(title, "..", firsts[5], 700);
  TreeItem lone = addFile(root, "/etc/passwd", firsts[6], 700);

  // One level below target_, so a file that climbed out of the chosen folder would still land
  // where the second listing can see it.
  std::string chosen = join(target_, "target");
  ASSERT_EQ(sys.createFolder(chosen.c_str()), 0);
  tree().select(dots);
  fake::targets.folders.push_back(chosen);
  ASSERT_EQ(copyCommand(), 0);
  // The first copy went through a folder; this one sends a title, its part and a single file
  // through the list of chosen files, which builds its paths differently.
  choose(part);
  choose(lone);
  fake::targets.folders.push_back(chosen);
  ASSERT_EQ(copyCommand(), 0);

  std::set<std::string> expected = {
      "_",           "_/.._evil.vro",  "_/a_b_c_d_e_f_g_h_i_j.vro", "_/name__",
      "_/_",         "_/.._.._escape", "_/.._.._escape/CON_.vro",   ".._up [2]",
      ".._up [2]/_", "_etc_passwd"};
  EXPECT_EQ(listTree(chosen), expected);
  // The one extra entry is the folder "target" itself; anything more got out of it.
  EXPECT_EQ(listTree(target_).size(), expected.size() + 1);
  // Pattern 3 belongs to the file named "...", here inside the folder that was "..".
  EXPECT_TRUE(holdsPattern(join(join(chosen, "_"), "_"), 3, 700));
  // The tree still shows the true names.
  EXPECT_EQ(itemText(lone), "  /etc/passwd");
}

}  // namespace
