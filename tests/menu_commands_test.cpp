// The commands of the context menu and the system menu: which apply to what is
// selected, the joined copy of the selected title, the rescue copy and its report, the
// recovery, and the list of checksums chosen once and kept in the configuration.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/menu_commands.h"
#include "app/recovery_view.h"
#include "base/messages.h"
#include "catalogue/directory_scan.h"
#include "catalogue/selection.h"
#include "copy/copy_options.h"
#include "copy/manifest.h"
#include "copy/rescue.h"
#include "disk/recorder_disk.h"
#include "platform/system.h"
#include "recover/recovery.h"
#include "settings/config_file.h"
#include "settings/settings.h"
#include "tests/support/copy_fixture.h"
#include "tests/support/failing_reads.h"
#include "tests/support/image_recovery.h"

namespace {

// Runs the menu commands on generated disks and checks the files, boxes and windows that result.
// The fixture replaces the view and the configuration path with functions of its own, which are
// plain pointers and so keep their data in globals. A test builds the small tree, selects or
// chooses items, queues the answers of the dialogs and only then runs a command. Selected and
// chosen are different things here: the selection is the one current item, while chosen files form
// a list of their own. TearDown restores the globals that tell of a running copy or a lacking
// disk.
constexpr uint64_t Cluster = 524288;

// In the order shown; the size also tells how often a report came up.
std::vector<std::string> gReports;
std::vector<size_t> gRecoveriesShown;  // the number of items of each list shown

void recordReport(const char* text) {
  gReports.push_back(text);
}

// Only the count is kept, as the list belongs to the caller.
void recordRecoveries(const RecoveryList& list) {
  gRecoveriesShown.push_back(list.items.size());
}

const MenuCommandsView gView = {recordReport, recordRecoveries};

std::string gConfigPath;
// Reads the path from a global because a plain function pointer can carry no data of its own.
int testConfigPath(char* out, size_t size, bool) {
  snprintf(out, size, "%s", gConfigPath.c_str());
  return 0;
}

// A stand-in for the platform's hash: the byte count, enough for the list's lines.
void* beginCount() {
  return new uint64_t(0);
}
int addCount(void* hash, const void*, size_t count) {
  *static_cast<uint64_t*>(hash) += count;
  return 0;
}
int finishCount(void* hash, uint8_t digest[Sha256Size]) {
  memset(digest, 0, Sha256Size);
  memcpy(digest, hash, sizeof(uint64_t));
  delete static_cast<uint64_t*>(hash);
  return 0;
}
const Sha256View gCount = {nullptr, beginCount, addCount, finishCount};

class MenuCommandsTest : public CopyTest {
 protected:
  void SetUp() override {
    CopyTest::SetUp();
    gReports.clear();
    gRecoveriesShown.clear();
    setMenuCommandsView(&gView);
    setSha256View(&gCount);
    gConfigPath = folder() + "/ravelin.conf";
    sys.configPath = testConfigPath;
    target_ = folder();
  }
  void TearDown() override {
    setMenuCommandsView(nullptr);
    setSha256View(nullptr);
    mainMayClose = true;
    noDisk = false;
    CopyTest::TearDown();
  }

  // HDD_LG / MEDIA / { Film [2] / two parts, Other.vro }.
  void build() {
    image::Geometry geometry;
    geometry.fat1Sectors = 2;
    image::DiskImage disk(image::Series::Other, geometry);
    uint32_t first = disk.addFile(image::DiskImage::Root, "P", "vro", Cluster + 700, {}, 1);
    uint32_t second = disk.addFile(image::DiskImage::Root, "Q", "vro", 900, {}, 2);
    uint32_t other = disk.addFile(image::DiskImage::Root, "O", "vro", 2 * Cluster, {}, 3);
    // Kept because the image is gone after build, and a test has to know where to place unreadable
    // sectors.
    otherSector_ = disk.fs1ClusterSector(other);
    openDisk(disk);
    faulty::install();
    root_ = addFolder(NoItem, "HDD_LG");
    media_ = addFolder(root_, "MEDIA");
    title_ = addTitle(media_, "Film [2]");
    parts_ = {addPart(title_, "Film 1.vro", first, Cluster + 700, {2008, 3, 15, 21, 0, 0}),
              addPart(title_, "Film 2.vro", second, 900, {2008, 3, 15, 22, 0, 0})};
    node(parts_[0]).partNumber = 1;
    node(parts_[1]).partNumber = 2;
    other_ = addFile(media_, "Other.vro", other, 2 * Cluster);
  }

  // Choosing works on the selected item, so this moves the selection. A test that needs another
  // item selected has to select it afterwards.
  void choose(TreeItem item) {
    tree().select(item);
    ASSERT_TRUE(chooseByDoubleClick(false));
  }

  static std::vector<bool> enabled() {
    std::vector<bool> states;
    for (int command : {CommandCopyJoined, CommandRescueCopy, CommandRecover, CommandPlaySample,
                        CommandMakeImage, CommandOpenImage, CommandChecksumList})
      states.push_back(menuCommandEnabled(command));
    return states;
  }

  std::string target_;
  uint64_t otherSector_ = 0;
  TreeItem root_ = NoItem, media_ = NoItem, title_ = NoItem, other_ = NoItem;
  std::vector<TreeItem> parts_;
};

TEST_F(MenuCommandsTest, IdsServeBothMenus) {
  int count = 0;
  const MenuItem* items = menuItems(&count);
  std::vector<int> ids;
  for (int i = 0; i < count; ++i) {
    if (items[i].command == 0) continue;
    // WM_SYSCOMMAND keeps the low four bits for the system; its own ids begin at 0xF000.
    EXPECT_EQ(items[i].command & 0xF, 0) << items[i].command;
    EXPECT_LT(items[i].command, 0xF000);
    for (bool russian : {false, true})
      EXPECT_STRNE(builtinTable(russian)[items[i].message].text, "") << items[i].command;
    ids.push_back(items[i].command);
  }
  EXPECT_EQ(ids, (std::vector<int>{CommandCopyJoined, CommandRescueCopy, CommandRecover,
                                   CommandPlaySample, CommandMakeImage, CommandOpenImage,
                                   CommandChecksumList}));
}

TEST_F(MenuCommandsTest, CommandsApplyToWhatIsSelected) {
  build();
  struct Case {
    const char* what;
    TreeItem selected;
    bool chosen;  // Other.vro chosen
    bool busy;    // a copy runs
    bool noDisk;
    // join, rescue, recover, sample, make an image, open an image, checksum list
    std::vector<bool> enabled;
  };
  const Case cases[] = {
      {"a title folder", title_, false, false, false, {true, true, true, false, true, true, true}},
      {"a part of a title",
       parts_[0],
       false,
       false,
       false,
       {false, true, true, true, true, true, true}},
      {"a folder", media_, false, false, false, {false, true, true, false, true, true, true}},
      {"a file", other_, false, false, false, {false, true, true, true, true, true, true}},
      {"nothing, files chosen",
       NoItem,
       true,
       false,
       false,
       {false, true, true, false, true, true, true}},
      {"nothing", NoItem, false, false, false, {false, false, true, false, true, true, true}},
      {"a title while a copy runs",
       title_,
       true,
       true,
       false,
       {false, false, false, false, false, false, false}},
      {"no disk", title_, false, false, true, {false, false, false, false, false, true, true}},
      {"no disk, a file",
       other_,
       false,
       false,
       true,
       {false, false, false, false, false, true, true}},
  };
  for (const Case& c : cases) {
    resetSelection();
    if (c.chosen) choose(other_);
    tree().select(c.selected);
    mainMayClose = !c.busy;
    noDisk = c.noDisk;
    EXPECT_EQ(enabled(), c.enabled) << c.what;
  }
  // A command that does not apply does nothing.
  mainMayClose = true;
  noDisk = false;
  tree().select(other_);
  EXPECT_EQ(runMenuCommand(CommandCopyJoined), -1);
  EXPECT_TRUE(fake::targets.browseTitles.empty());
  EXPECT_TRUE(fake::targets.saveRequests.empty());
  EXPECT_TRUE(fake::boxes.empty());
}

// Other.vro is chosen while the title is selected. The command has to take the title alone and
// leave the chosen list as it was.
TEST_F(MenuCommandsTest, SelectedTitleIsCopiedAsOneFileAndTheChosenFilesStayChosen) {
  build();
  choose(other_);
  tree().select(title_);
  fake::targets.folders.push_back(target_);
  ASSERT_EQ(runMenuCommand(CommandCopyJoined), 0);
  // The parts follow each other without a gap: 524288 + 700 bytes of pattern 1, then 900 bytes of
  // pattern 2, each pattern starting at offset 0 as in its own file.
  std::vector<uint8_t> joined(Cluster + 700 + 900);
  image::fillPattern(1, 0, joined.data(), Cluster + 700);
  image::fillPattern(2, 0, joined.data() + Cluster + 700, 900);
  EXPECT_TRUE(readBytes(join(target_, "Film.vro")) == joined);
  EXPECT_FALSE(exists(join(target_, "Other.vro")));
  EXPECT_EQ(selection.chosenCount, 1u);
  // The command joins for this one copy; the option must not stay on for ordinary copies.
  EXPECT_FALSE(copyOptions.join);
  EXPECT_TRUE(gReports.empty());
}

TEST_F(MenuCommandsTest, RescueCopyReportsEveryDamagedCopyWithItsRanges) {
  build();
  // Two sectors of Other.vro's second cluster never read.
  faulty::addBadSectors(otherSector_ + 1024 + 10, 2);
  choose(other_);
  choose(parts_[1]);
  fake::targets.folders.push_back(target_);
  EXPECT_EQ(runMenuCommand(CommandRescueCopy), 0);
  EXPECT_FALSE(copyOptions.rescue);
  std::string copy = join(target_, "Other.vro");
  std::string first = std::to_string(Cluster + 10 * 512);
  std::string last = std::to_string(Cluster + 12 * 512 - 1);
  std::string end = sys.lineEnd;
  ASSERT_EQ(gReports.size(), 1u);
  EXPECT_EQ(gReports[0], copy + end + "    Unreadable bytes: 1 024  (" + copy + ".bad)" + end +
                             "    " + first + "-" + last + end);
  EXPECT_TRUE(exists(copy + ".bad"));
  // The chosen files left the list: they were copied.
  EXPECT_EQ(selection.chosenCount, 0u);
  EXPECT_TRUE(fake::boxes.empty()) << fake::boxTexts().front();

  // A rescue copy that read every sector says so, with no report.
  tree().select(parts_[1]);
  fake::targets.savePaths.push_back(join(target_, "Film 2.vro"));
  EXPECT_EQ(runMenuCommand(CommandRescueCopy), 0);
  EXPECT_EQ(gReports.size(), 1u);
  EXPECT_EQ(fake::boxTexts(), std::vector<std::string>{messageText(MsgCopyComplete)});
}

// A cancelled copy must not claim that all sectors were read either, so there is no box as well as
// no report.
TEST_F(MenuCommandsTest, StoppedRescueCopyWithoutDamageShowsNoReport) {
  build();
  tree().select(other_);
  fake::targets.savePaths.push_back("");  // the save dialog cancelled
  EXPECT_EQ(runMenuCommand(CommandRescueCopy), -1);
  EXPECT_TRUE(gReports.empty());
  EXPECT_TRUE(fake::boxes.empty());
}

TEST_F(MenuCommandsTest, ChecksumListIsChosenOnceAndKept) {
  build();
  // The rescue copy below needs a hash to write its line.
  setSha256View(&gCount);
  EXPECT_FALSE(menuCommandChecked(CommandChecksumList));
  ASSERT_EQ(runMenuCommand(CommandChecksumList), 0);
  EXPECT_TRUE(menuCommandChecked(CommandChecksumList));
  // Kept in the byte of the 64-byte record that older copies leave 0.
  std::vector<uint8_t> file = readBytes(gConfigPath);
  ASSERT_EQ(file.size(), 64u);
  // The file is the record byte for byte, so the field's offset in the struct is its position in
  // the file.
  EXPECT_EQ(file[offsetof(Settings, writeChecksumList)], 1);
  // Cleared in memory, so that the 1 can come back only from the file.
  settings.writeChecksumList = 0;
  loadSettings();
  EXPECT_EQ(settings.writeChecksumList, 1);

  // Every copy adds to the list in its target folder, a rescue copy too.
  tree().select(other_);
  fake::targets.savePaths.push_back(join(target_, "Other.vro"));
  ASSERT_EQ(runMenuCommand(CommandRescueCopy), 0);
  std::ifstream list(join(target_, ChecksumListName));
  std::string line;
  ASSERT_TRUE(std::getline(list, line));
  // The digest takes the first 64 characters; two blanks and the nine of "Other.vro" make the 11
  // compared.
  EXPECT_EQ(line.substr(64, 11), "  Other.vro");

  // The same command switches the list off again and saves that as well.
  ASSERT_EQ(runMenuCommand(CommandChecksumList), 0);
  EXPECT_EQ(readBytes(gConfigPath)[offsetof(Settings, writeChecksumList)], 0);
}

// A context menu's rescue copy copies the item the menu was opened on, whatever files are
// chosen and whatever is selected; the system menu's copies the chosen files, as the Copy
// button does, and says so.
TEST_F(MenuCommandsTest, RescueCopyActsOnTheItemItsMenuWasOpenedOn) {
  build();
  choose(other_);
  tree().select(title_);
  EXPECT_EQ(menuCommandMessage(CommandRescueCopy, parts_[1]), 166);
  EXPECT_TRUE(menuCommandEnabled(CommandRescueCopy, parts_[1]));
  fake::targets.savePaths.push_back(join(target_, "Film 2.vro"));
  EXPECT_EQ(runMenuCommand(CommandRescueCopy, parts_[1]), 0);
  EXPECT_TRUE(holdsPattern(join(target_, "Film 2.vro"), 2, 900));
  EXPECT_FALSE(exists(join(target_, "Other.vro")));
  EXPECT_TRUE(fake::targets.browseTitles.empty());
  EXPECT_EQ(selection.chosenCount, 1u);

  EXPECT_EQ(menuCommandMessage(CommandRescueCopy), 196);
  fake::targets.folders.push_back(target_);
  EXPECT_EQ(runMenuCommand(CommandRescueCopy), 0);
  EXPECT_TRUE(holdsPattern(join(target_, "Other.vro"), 3, 2 * Cluster));
  EXPECT_EQ(selection.chosenCount, 0u);
  EXPECT_EQ(menuCommandMessage(CommandRescueCopy), 166);
}

class RecoverCommandTest : public MenuCommandsTest {};

TEST_F(RecoverCommandTest, FoundRecordingsGoToTheRecoveryWindow) {
  saveDrive(0, image::recoveryImage(image::packStreams()));
  attach(1);
  ASSERT_EQ(scanDisk(), 0);
  ASSERT_EQ(runMenuCommand(CommandRecover), 0);
  // Four recordings and a stray cluster of packs.
  EXPECT_EQ(gRecoveriesShown, std::vector<size_t>{5});
  EXPECT_EQ(fake::progress.shown().file.text, messageText(MsgSearchingFreeClusters));
  EXPECT_TRUE(fake::boxes.empty());
}

// A disk with MEDIA and one live recording, and nothing deleted or lost.
image::DiskImage diskWithNothingToRecover() {
  image::DiskImage plain(image::Series::Other);
  plain.addFolder(image::DiskImage::Root, "MEDIA");
  plain.addFile(image::DiskImage::Root, "0000AAAA", "str", 2 * Cluster);
  return plain;
}

TEST_F(RecoverCommandTest, TheSearchIsKeptForTheDiskItWasMadeOn) {
  saveDrive(0, image::recoveryImage(image::packStreams()));
  attach(1);
  ASSERT_EQ(scanDisk(), 0);
  ASSERT_EQ(runMenuCommand(CommandRecover), 0);
  int searches = fake::progress.opened;
  // Opened again: the same list, and the disk is not searched again.
  ASSERT_EQ(runMenuCommand(CommandRecover), 0);
  EXPECT_EQ(fake::progress.opened, searches);
  EXPECT_EQ(gRecoveriesShown, (std::vector<size_t>{5, 5}));

  // Another disk of the same geometry in its place: searched anew, the saved search of
  // the first (its file named by the geometry alike) told as not of the disk as it is.
  saveDrive(0, diskWithNothingToRecover());
  attach(1);
  ASSERT_EQ(scanDisk(), 0);
  ASSERT_EQ(runMenuCommand(CommandRecover), 0);
  EXPECT_GT(fake::progress.opened, searches);
  EXPECT_EQ(gRecoveriesShown.size(), 2u);
  EXPECT_EQ(fake::boxTexts(), (std::vector<std::string>{messageText(MsgSavedSearchStale),
                                                        messageText(MsgNothingRecovered)}));
}

// Nothing found is told. A search the user stops asks whether to show what it found so
// far; answered no, nothing is shown.
TEST_F(RecoverCommandTest, NothingFoundIsToldAndAStoppedSearchShowsNothingUnasked) {
  saveDrive(0, diskWithNothingToRecover());
  attach(1);
  ASSERT_EQ(scanDisk(), 0);
  ASSERT_EQ(runMenuCommand(CommandRecover), 0);
  EXPECT_TRUE(gRecoveriesShown.empty());
  EXPECT_EQ(fake::boxTexts(), std::vector<std::string>{messageText(MsgNothingRecovered)});

  fake::boxes.clear();
  saveDrive(0, image::recoveryImage(image::packStreams()));
  attach(1);
  ASSERT_EQ(scanDisk(), 0);
  fake::progress.abortAtPump = fake::progress.pumps + 2;
  fake::answers = {AnswerNo};
  EXPECT_EQ(runMenuCommand(CommandRecover), -1);
  EXPECT_TRUE(gRecoveriesShown.empty());
  EXPECT_EQ(fake::boxTexts(), std::vector<std::string>{"Show what was found so far?"});
}

}  // namespace
