// Target checks: the save-file and browse dialogs, both free-space tests with the
// not-enough-space dialog, the FAT32 size limit, the existence test and the creation
// of the target.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/messages.h"
#include "catalogue/item_text.h"
#include "catalogue/tree_control.h"
#include "copy/copy_commands.h"
#include "copy/extract.h"
#include "copy/target_checks.h"
#include "platform/system.h"
#include "tests/support/copy_fixture.h"

namespace {

// A volume as the test wants it: free space, its file system, its cluster size; paths
// that begin with otherVolume belong to a second volume of the "NTFS" kind.
struct Volume {
  uint64_t availableToUser = uint64_t{1} << 40;
  uint64_t totalFree = uint64_t{1} << 40;
  const char* fileSystem = "NTFS";
  bool fails = false;
  std::string otherVolume;
};
// Global because the entries of sys are plain functions and carry no context; SetUp resets it, so
// no test sees another's volume.
Volume gVolume;

int fakeFreeSpace(const char*, uint64_t* available, uint64_t* total) {
  if (gVolume.fails) return -1;
  *available = gVolume.availableToUser;
  *total = gVolume.totalFree;
  return 0;
}
int fakeFileSystem(const char* path, char* name, size_t size) {
  // A match on the first bytes of the path. The test for empty is needed because comparing zero
  // bytes gives equality, which would put every path on the other volume.
  bool other = !gVolume.otherVolume.empty() &&
               strncmp(path, gVolume.otherVolume.c_str(), gVolume.otherVolume.size()) == 0;
  snprintf(name, size, "%s", other ? "NTFS" : gVolume.fileSystem);
  return 0;
}
int failFileSystem(const char*, char*, size_t) {
  return -1;
}
int fakeClusterSize(const char*, uint32_t* bytes) {
  *bytes = 4096;
  return 0;
}

class TargetChecksTest : public CopyTest {
 protected:
  // After the base's own set-up, three queries of sys are replaced and the volume goes back to its
  // defaults.
  void SetUp() override {
    CopyTest::SetUp();
    gVolume = Volume{};
    sys.freeSpace = fakeFreeSpace;
    sys.volumeFileSystem = fakeFileSystem;
    sys.clusterSize = fakeClusterSize;
    path_ = join(folder(), "Film.vro");
  }
  std::string path_;
};

const char FatQuestion[] =
    "For record the partition with file system FAT32 is chosen.\nThe maximal size of a file in "
    "FAT32 4 Gbyte - 2 byte\n\nWish to specify other path name?";

// One call of checkTargetSpace: result 0 means go on with this path, 1 that the user wants to name
// another, -1 that the user gave up.
struct Fat32Case {
  uint64_t size;
  const char* fileSystem;
  int answer;  // 0: no question expected
  int result;
};

// The question comes from 4294967294 bytes (2^32 - 2) on, while 4294967293 passes silently. At
// 5000000000 bytes neither NTFS nor plain FAT asks, so the limit hangs on the name FAT32.
TEST_F(TargetChecksTest, Fat32LimitAsksOnlyAboveFourGigabytesLessTwoBytes) {
  const Fat32Case cases[] = {
      {4294967293ull, "FAT32", 0, 0},         {4294967294ull, "FAT32", AnswerYes, 1},
      {4294967294ull, "FAT32", AnswerNo, -1}, {5000000000ull, "NTFS", 0, 0},
      {5000000000ull, "FAT", 0, 0},
  };
  for (const Fat32Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " " + c.fileSystem);
    fake::boxes.clear();
    gVolume.fileSystem = c.fileSystem;
    if (c.answer) fake::answers.push_back(c.answer);
    EXPECT_EQ(checkTargetSpace(path_.c_str(), c.size), c.result);
    if (c.answer) {
      ASSERT_EQ(fake::boxes.size(), 1u);
      EXPECT_EQ(fake::boxes[0].kind, BoxQuestion);
      EXPECT_EQ(fake::boxes[0].caption, "Attention!");
      EXPECT_EQ(fake::boxes[0].text, FatQuestion);
    } else {
      EXPECT_TRUE(fake::boxes.empty());
    }
  }
  // When the file system can't be told, the limit is not applied: 5000000000 bytes go through with
  // 0 and no space dialog.
  sys.volumeFileSystem = failFileSystem;
  EXPECT_EQ(checkTargetSpace(path_.c_str(), 5000000000ull), 0);
  EXPECT_TRUE(fake::targets.spaceShown.empty());
}

// Total free space is far larger throughout, so a refusal can only come from the user's share. A
// file of exactly 1000000 bytes fits; one byte more opens the dialog, where Yes gives 1 and No
// gives -1.
TEST_F(TargetChecksTest, SingleFileIsMeasuredAgainstTheSpaceAvailableToTheUser) {
  gVolume.availableToUser = 1000000;
  gVolume.totalFree = 1ull << 40;
  EXPECT_EQ(checkTargetSpace(path_.c_str(), 1000000), 0);
  EXPECT_TRUE(fake::targets.spaceShown.empty());

  fake::targets.spaceAnswers = {SpaceAnswerYes, SpaceAnswerNo};
  EXPECT_EQ(checkTargetSpace(path_.c_str(), 1000001), 1);
  EXPECT_EQ(checkTargetSpace(path_.c_str(), 1000001), -1);
  ASSERT_EQ(fake::targets.spaceShown.size(), 2u);
  EXPECT_EQ(fake::targets.spaceShown[0], std::make_pair(uint64_t{1000000}, uint64_t{1000001}));
  EXPECT_TRUE(fake::boxes.empty());
}

// The reverse of the single file: the 10 bytes available to the user don't matter, and 50000 bytes
// fit a total of 50000. One answer is queued, so the last call finds none and ends as a refusal,
// -1.
TEST_F(TargetChecksTest, SetIsMeasuredAgainstTheVolumesTotalFreeSpace) {
  gVolume.availableToUser = 10;
  gVolume.totalFree = 50000;
  EXPECT_EQ(checkSpaceForSet(path_.c_str(), 50000), 0);
  fake::targets.spaceAnswers = {SpaceAnswerYes};
  EXPECT_EQ(checkSpaceForSet(path_.c_str(), 50001), 1);
  EXPECT_EQ(checkSpaceForSet(path_.c_str(), 50001), -1);
  EXPECT_EQ(fake::targets.spaceShown[0], std::make_pair(uint64_t{50000}, uint64_t{50001}));
}

TEST_F(TargetChecksTest, FailingFreeSpaceQueryIsMessage46) {
  gVolume.fails = true;
  EXPECT_EQ(checkTargetSpace(path_.c_str(), 1), -1);
  EXPECT_EQ(checkSpaceForSet(path_.c_str(), 1), -1);
  ASSERT_EQ(fake::boxes.size(), 2u);
  EXPECT_EQ(fake::boxes[0].text.rfind("System error at loading capacity of a hard disk.\n\n"
                                      "The system message:\n",
                                      0),
            0u);
}

// Yes after the first folder leads back to the browse dialog, No after the second ends the command
// with -1. The check comes before anything is made, so neither folder gets a MEDIA and no progress
// window opens.
TEST_F(TargetChecksTest, NotEnoughSpaceForAFolderLetsTheUserChooseAgain) {
  image::DiskImage disk;
  uint32_t a = disk.addFile(image::DiskImage::Root, "A", "vro", 1000, {}, 1);
  uint32_t b = disk.addFile(image::DiskImage::Root, "B", "vro", 5000, {}, 2);
  openDisk(disk);
  TreeItem root = addFolder(NoItem, "HDD_LG");
  TreeItem media = addFolder(root, "MEDIA");
  addFile(media, "A.vro", a, 1000);
  addFile(media, "B.vro", b, 5000);
  // Sizes count in whole 4096-byte clusters: 1000 bytes take one and 5000 take two, 12288 bytes in
  // all against 12287 free.
  gVolume.totalFree = 12287;  // one allocation unit less than the files take
  std::string first = join(folder(), "first");
  std::string second = join(folder(), "second");
  ASSERT_EQ(sys.createFolder(first.c_str()), 0);
  ASSERT_EQ(sys.createFolder(second.c_str()), 0);
  fake::targets.folders = {first, second};
  fake::targets.spaceAnswers = {SpaceAnswerYes, SpaceAnswerNo};
  tree().select(media);
  EXPECT_EQ(copyCommand(), -1);
  ASSERT_EQ(fake::targets.spaceShown.size(), 2u);
  EXPECT_EQ(fake::targets.spaceShown[0], std::make_pair(uint64_t{12287}, uint64_t{12288}));
  EXPECT_EQ(fake::targets.browseStarts, (std::vector<std::string>{"", first}));
  EXPECT_FALSE(exists(join(first, "MEDIA")));
  EXPECT_FALSE(exists(join(second, "MEDIA")));
  EXPECT_EQ(fake::progress.opened, 0);

  // Exactly enough is enough. The dialog now opens on the second folder, remembered from the
  // command that was given up.
  gVolume.totalFree = 12288;
  fake::targets.folders = {second};
  EXPECT_EQ(copyCommand(), 0);
  EXPECT_TRUE(holdsPattern(join(join(second, "MEDIA"), "B.vro"), 2, 5000));
  EXPECT_EQ(fake::targets.browseStarts.back(), second);
}

// 4500000000 bytes exceed the FAT32 limit, so Yes leads to the save dialog, which is offered the
// old file name. The new path lies on the NTFS volume, where the size is accepted, and is written
// back into the caller's buffer.
TEST_F(TargetChecksTest, BigFileForAFat32FolderGoesToAnotherVolumeOnYes) {
  std::string other = join(folder(), "ntfs");
  ASSERT_EQ(sys.createFolder(other.c_str()), 0);
  gVolume.fileSystem = "FAT32";
  gVolume.otherVolume = other;
  char path[TargetPathSize];
  snprintf(path, sizeof path, "%s", path_.c_str());
  fake::answers.push_back(AnswerYes);
  fake::targets.savePaths.push_back(join(other, "Big.vro"));
  ASSERT_EQ(prepareTreeTarget(path, 4500000000ull), 0);
  EXPECT_EQ(std::string(path), join(other, "Big.vro"));
  ASSERT_EQ(fake::targets.saveRequests.size(), 1u);
  EXPECT_EQ(fake::targets.saveRequests[0].name, "Film.vro");
  EXPECT_NE(currentTarget, NoHandle);
  EXPECT_EQ(finishTarget(true), 0);
  EXPECT_TRUE(exists(join(other, "Big.vro")));
  EXPECT_FALSE(exists(path_));
}

// The filter is a row of pairs, the shown text and then its pattern, the first pattern taken from
// the path's extension. The folder is passed with its closing separator.
TEST_F(TargetChecksTest, SaveDialogOffersTheExtensionAndAllFiles) {
  char path[TargetPathSize];
  snprintf(path, sizeof path, "%s", path_.c_str());
  fake::targets.savePaths.push_back(join(folder(), "Other.vro"));
  ASSERT_EQ(chooseSaveFile(path), 0);
  EXPECT_EQ(std::string(path), join(folder(), "Other.vro"));
  const fake::SaveRequestSeen& seen = fake::targets.saveRequests[0];
  EXPECT_EQ(seen.title, "Specify a name of a written down file");
  EXPECT_EQ(seen.folder, folder() + sys.separator);
  EXPECT_EQ(seen.name, "Film.vro");
  EXPECT_EQ(seen.filter,
            (std::vector<std::string>{"Files *.vro", "*.vro", "All files (*.*)", "*.*"}));

  // A bare name has no folder to open on and no extension, so the first pattern becomes *. No save
  // path is queued any more, which counts as a cancelled dialog: -1, and path is emptied.
  snprintf(path, sizeof path, "%s", "Name");
  EXPECT_EQ(chooseSaveFile(path), -1);
  EXPECT_EQ(std::string(path), "");
  EXPECT_EQ(fake::targets.saveRequests[1].folder, "");
  EXPECT_EQ(fake::targets.saveRequests[1].filter,
            (std::vector<std::string>{"Files *", "*", "All files (*.*)", "*.*"}));
}

// A path longer than the dialog can return: the dialog fails, and the user is told why.
TEST_F(TargetChecksTest, SaveDialogThatCannotReturnThePathTellsTheUser) {
  char path[TargetPathSize];
  snprintf(path, sizeof path, "%s", path_.c_str());
  // The w's alone fill the whole buffer, leaving no room for the terminator, let alone folder and
  // extension.
  fake::targets.savePaths.push_back(join(folder(), std::string(TargetPathSize, 'w') + ".vro"));
  EXPECT_EQ(chooseSaveFile(path), -1);
  EXPECT_EQ(std::string(path), "");
  EXPECT_EQ(fake::boxTexts(), std::vector<std::string>{messageText(MsgPathTooLong)});
}

// Two texts of 600 characters make a filter of over 1200 characters; its pairs must all arrive
// whole, down to the last pattern.
TEST_F(TargetChecksTest, FilterOfLongTextsEndsWithItsEmptyText) {
  std::string files(600, 'F');
  std::string all(600, 'A');
  copyDefaultToLoaded();
  loadedTable()[43].text = files.c_str();
  loadedTable()[44].text = all.c_str();
  selectCatalogue(CatalogueLoaded);
  char path[TargetPathSize];
  snprintf(path, sizeof path, "%s", path_.c_str());
  chooseSaveFile(path);
  selectCatalogue(CatalogueEnglish);
  ASSERT_EQ(fake::targets.saveRequests.size(), 1u);
  EXPECT_EQ(fake::targets.saveRequests[0].filter,
            (std::vector<std::string>{files + " *.vro", "*.vro", all + " (*.*)", "*.*"}));
}

// The empty second entry acts as a cancelled dialog: it gives -1 and leaves lastChosenFolder at
// the first choice.
TEST_F(TargetChecksTest, BrowseOpensOnTheFolderChosenLast) {
  char out[TargetPathSize];
  fake::targets.folders = {folder(), ""};
  ASSERT_EQ(chooseTargetFolder("Title", out), 0);
  EXPECT_EQ(chooseTargetFolder("Title", out), -1);
  EXPECT_EQ(fake::targets.browseStarts, (std::vector<std::string>{"", folder()}));
  EXPECT_EQ(std::string(lastChosenFolder), folder());
}

// Opening succeeds even though the name is taken; the clash shows up in finishTarget, which fails,
// leaves currentTarget at NoHandle and keeps the old content.
TEST_F(TargetChecksTest, ExistingTargetIsNotReplacedUnlessGivenUp) {
  { std::ofstream(path_, std::ios::binary) << "old"; }
  ASSERT_EQ(openTargetFile(path_.c_str()), 0);
  EXPECT_EQ(finishTarget(true), -1);
  EXPECT_EQ(currentTarget, NoHandle);
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(fake::boxes[0].text.rfind("Error at opening a file for record.\n" + path_ + "\n\n", 0),
            0u);
  {
    std::ifstream in(path_, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
  }
  // Given up, it is replaced.
  setTargetReplaces(true);
  ASSERT_EQ(openTargetFile(path_.c_str()), 0);
  EXPECT_EQ(finishTarget(true), 0);
  // Nothing was written between opening and finishing, so size 0 shows the old three bytes are
  // gone. A single entry in the folder shows that no helper file stays behind.
  EXPECT_EQ(std::filesystem::file_size(path_), 0u);
  EXPECT_EQ(
      std::distance(std::filesystem::directory_iterator(std::filesystem::path(path_).parent_path()),
                    {}),
      1);
}

TEST_F(TargetChecksTest, ExistenceTestTellsWhatItFound) {
  FileEntry found;
  EXPECT_EQ(fileExists(path_.c_str(), &found), 0);
  { std::ofstream(path_, std::ios::binary) << "abcdefgh"; }
  EXPECT_EQ(fileExists(path_.c_str(), &found), 1);
  EXPECT_EQ(found.size, 8u);
  EXPECT_FALSE(found.isFolder);
  // A folder counts as existing too, so a caller must look at isFolder to tell the two apart.
  EXPECT_EQ(fileExists(folder().c_str(), &found), 1);
  EXPECT_TRUE(found.isFolder);
}

TEST_F(TargetChecksTest, VolumeQueriesWorkOnATargetThatDoesNotExistYet) {
  // Puts the platform's own queries in place of the fakes from SetUp; the tick counter then has to
  // be pointed back at the fake one.
  initSystem();
  sys.tickCount = [] { return fake::ticks; };
  uint64_t available = 0;
  uint64_t total = 0;
  ASSERT_EQ(sys.freeSpace(path_.c_str(), &available, &total), 0);
  EXPECT_GT(total, 0u);
  EXPECT_LE(available, total);
  char fileSystem[261] = {};
  EXPECT_EQ(sys.volumeFileSystem(path_.c_str(), fileSystem, sizeof fileSystem), 0);
  EXPECT_NE(fileSystem[0], 0);
  uint32_t cluster = 0;
  ASSERT_EQ(sys.clusterSize(path_.c_str(), &cluster), 0);
  EXPECT_GE(cluster, 512u);
}

// Figures are right-aligned in 22 characters: nine blanks and thirteen characters for the first,
// seventeen and five for the second.
TEST_F(TargetChecksTest, NotEnoughSpaceNumbersAreGroupedInThrees) {
  EXPECT_EQ(std::string(groupThousands64(1234567890)), "         1 234 567 890");
  EXPECT_EQ(std::string(groupThousands64(1000)), std::string(17, ' ') + "1 000");
}

TEST_F(TargetChecksTest, SpaceFiguresAreWholeOrInALargerUnit) {
  char text[64];
  const char* unit = nullptr;
  spaceFigure(1234567890, text, sizeof text, &unit);
  EXPECT_STREQ(text, "         1 234 567 890");
  EXPECT_STREQ(unit, messageText(MsgBytes));
  // Twenty digits do not fit the dialog's field: the figure is given in Mb, whole.
  spaceFigure(UINT64_MAX, text, sizeof text, &unit);
  // 2^64 - 1 bytes divided by 1048576 falls just short of 2^44 = 17592186044416; the expected
  // figure is rounded up, since cutting would end in 415.
  EXPECT_STREQ(text, "    17 592 186 044 416");
  EXPECT_STREQ(unit, "Mb");
}

}  // namespace
