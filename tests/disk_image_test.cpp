// Disk images in the program: an image opened as the recorder disk, read with its map,
// and the image of the disk made from the program with its progress, report and the
// question whether to work through it; the cells of the image's map window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/disk_image.h"
#include "app/main_window.h"
#include "base/boxes.h"
#include "base/message_ids.h"
#include "base/messages.h"
#include "base/progress.h"
#include "catalogue/directory_scan.h"
#include "catalogue/node_store.h"
#include "catalogue/selection.h"
#include "catalogue/tree_control.h"
#include "copy/target_checks.h"
#include "disk/image_map.h"
#include "disk/mapped_drive.h"
#include "disk/recorder_disk.h"
#include "image/image_cells.h"
#include "tests/support/engine_test.h"
#include "tests/support/failing_reads.h"
#include "tests/support/tree_dump.h"

namespace {

// The tests run the program's image commands against image files that stand for drives, with fakes
// answering the dialogs. Opening an image makes it the recorder disk, and its map decides which
// sectors can be read; making one copies the drive, writes a map beside the copy and sends a
// report to the view. The callbacks in gView record what the commands did in globals that SetUp
// clears before each test. The last two tests need no disk and check how the bytes of a map are
// shared out among the cells of a window.
constexpr uint64_t Cluster = 524288;

std::vector<std::string> gReports;
int gMapsOpened = 0;
int gMapRefreshes = 0;
// The path the open dialog answers with; empty stands for a cancelled dialog.
std::string gOpenAnswer;

// Returning -1 without touching path is how a cancel is told to openImageCommand.
int answerOpen(const char*, const char*, char* path, size_t size) {
  if (gOpenAnswer.empty()) return -1;
  snprintf(path, size, "%s", gOpenAnswer.c_str());
  return 0;
}
void countOpen() {
  ++gMapsOpened;
}
void countRefresh() {
  ++gMapRefreshes;
}
void recordReport(const char* text) {
  gReports.push_back(text);
}
// Filled by position, so the order must follow the members of DiskImageView; countOpen and
// countRefresh have the same type and could be exchanged without a compile error.
const DiskImageView gView = {answerOpen, countOpen, countRefresh, recordReport};

// Whether two files hold the same size bytes from pos, read a MiB at a time: the disks
// are hundreds of MiB, more than a 32-bit test may hold twice.
bool sameBytes(const std::string& a, const std::string& b, uint64_t pos, uint64_t size) {
  std::ifstream first(a, std::ios::binary);
  std::ifstream second(b, std::ios::binary);
  first.seekg(static_cast<std::streamoff>(pos));
  second.seekg(static_cast<std::streamoff>(pos));
  std::vector<char> x(1 << 20), y(1 << 20);
  while (size > 0) {
    // The last chunk is smaller when size is no multiple of a MiB; asking for a full one there
    // could run past the end of the file and fail.
    auto chunk = static_cast<std::streamsize>(std::min<uint64_t>(size, x.size()));
    // A file that ends too early counts as different, not as an error of its own.
    if (!first.read(x.data(), chunk) || !second.read(y.data(), chunk)) return false;
    if (memcmp(x.data(), y.data(), static_cast<size_t>(chunk)) != 0) return false;
    size -= static_cast<uint64_t>(chunk);
  }
  return true;
}

// The sizes are compared first, so a file that is merely the beginning of the other does not pass.
bool sameFiles(const std::string& a, const std::string& b) {
  uint64_t size = std::filesystem::file_size(a);
  return size == std::filesystem::file_size(b) && sameBytes(a, b, 0, size);
}

// The index into nodeStore.nodes that the tree keeps as the item's parameter, or -1 when getItem
// leaves it unset. Callers use it as an index directly, so the item must exist.
int nodeOfItem(TreeItem item) {
  intptr_t param = -1;
  tree().getItem(item, nullptr, 0, nullptr, &param, nullptr);
  return static_cast<int>(param);
}

// Looks for the message anywhere inside a box, since the text shown may have more around it.
bool boxShown(int message) {
  for (const fake::Box& box : fake::boxes)
    if (box.text.find(messageText(message)) != std::string::npos) return true;
  return false;
}

class DiskImageTest : public EngineTest {
 protected:
  // The globals outlive a test, so they are emptied here, or the counts and reports of one test
  // would be seen by the next.
  void SetUp() override {
    EngineTest::SetUp();
    gReports.clear();
    gMapsOpened = gMapRefreshes = 0;
    gOpenAnswer.clear();
    setDiskImageView(&gView);
    setTargetDialogsView(fake::targetDialogsView());
    useStoredNames();
  }
  void TearDown() override {
    setDiskImageView(nullptr);
    setTargetDialogsView(nullptr);
    finishThrough();
    // A test that opens a file without a recorder disk leaves this flag set, and it must not reach
    // the next test.
    noDisk = false;
    EngineTest::TearDown();
  }

  // HDD_LG with the recordings A.vro (two clusters) and B.vro in its root.
  image::DiskImage disk() {
    image::DiskImage disk;
    // 1,048,476 bytes are 100 short of two clusters, so the file takes both and reaches into the
    // last sector of the second.
    first_ = disk.addFile(image::DiskImage::Root, "A", "vro", 2 * Cluster - 100, {}, 1);
    second_ = disk.addFile(image::DiskImage::Root, "B", "vro", 3000, {}, 2);
    sector_ = disk.fs1ClusterSector(first_);
    return disk;
  }

  // Filled by disk(), as is sector_, so a test has to call that before it uses them.
  uint32_t first_ = 0;
  uint32_t second_ = 0;
  // The first sector of A.vro, counted from the start of the disk; tests multiply it by 512 to get
  // a byte position.
  uint64_t sector_ = 0;
};

TEST_F(DiskImageTest, AnImageOpenedIsTheDiskAndItsUnreadSectorsAreBad) {
  // The PC's drive holds one recorder disk; the image another, with a map that lacks a
  // sector of A.vro.
  image::DiskImage onDrive;
  onDrive.addFile(image::DiskImage::Root, "Z", "vro", 1000, {}, 9);
  saveDrive(0, onDrive);
  attach(1);
  ASSERT_EQ(scanDisk(), 0);
  ASSERT_NE(findItem("Z.vro"), NoItem);

  std::string path = folder() + "/old disk.img";
  // This call also sets sector_, which the map below needs.
  ASSERT_EQ(disk().save(path), 0);
  uint64_t size = std::filesystem::file_size(path);
  ImageMap map(size);
  // The whole image is marked as read first and the one sector after it; the other way round, the
  // bad sector would be overwritten.
  map.set(0, size, MapFinished);
  map.set((sector_ + 5) * 512, 512, MapBadSector);
  // The map is found by its name, the image's path with ".map" added, so it has to be saved under
  // exactly that name before the image is opened.
  ASSERT_EQ(saveImageMap((path + ".map").c_str(), map, {"ddrescue", mapTimeText(), "Finished"}), 0);

  gOpenAnswer = path;
  ASSERT_EQ(openImageCommand(), 0);
  EXPECT_EQ(findItem("Z.vro"), NoItem);
  EXPECT_NE(findItem("A.vro"), NoItem);
  EXPECT_NE(findItem("B.vro"), NoItem);
  EXPECT_EQ(std::string(mainTitle()), std::string("old disk.img -") + MainWindowTitle);
  EXPECT_FALSE(noDisk);
  uint8_t sector[512];
  // The image file holds bytes for both sectors. Only the map makes the second read fail, so zeros
  // or stale data from an unread sector are not taken for the disk's.
  EXPECT_EQ(readDiskQuietly((sector_ + 4) * 512, sector, 512), 0);
  EXPECT_EQ(readDiskQuietly((sector_ + 5) * 512, sector, 512), -1);
}

TEST_F(DiskImageTest, AFileWithoutARecorderDiskLeavesNoTree) {
  saveDrive(0, disk());
  attach(1);
  // A disk is scanned first, so that there is a tree to be taken away when the plain file is
  // opened.
  ASSERT_EQ(scanDisk(), 0);
  std::string plain = folder() + "/plain.img";
  ASSERT_EQ(image::savePlainImage(plain, 8u << 20), 0);
  fake::boxes.clear();
  setMainWindowView(fake::mainWindowView());
  // Values left over as if from the disk before; the failed opening has to clear each of them.
  fake::mainWindow.capacity = "Capacity: of the disk before";
  fake::mainWindow.countLine = "Chosen files: 1";
  fake::mainWindow.clearEnabled = true;
  EXPECT_EQ(openDiskImage(plain.c_str()), -1);
  setMainWindowView(nullptr);
  EXPECT_TRUE(noDisk);
  EXPECT_EQ(tree().root(), NoItem);
  EXPECT_TRUE(boxShown(MsgDiskNotFound));
  // Nothing of the disk before is shown, and what needs a disk is taken away.
  EXPECT_EQ(fake::mainWindow.capacity, "");
  EXPECT_EQ(fake::mainWindow.countLine, "");
  EXPECT_FALSE(fake::mainWindow.clearEnabled);
  // Compares the whole map: the commands that need a disk were switched off and no other group was
  // touched.
  EXPECT_EQ(fake::mainWindow.commands, (std::map<MainCommands, bool>{{CommandsOfDisk, false}}));
  // Cancelling the dialog opens nothing.
  EXPECT_EQ(openImageCommand(), -1);
}

TEST_F(DiskImageTest, TheImageMadeHoldsTheDiskAndTheUserChoosesWhetherToWorkThroughIt) {
  // Both answers to the question at the end. The image, map and report must be the same for each;
  // only what the program reads from afterwards differs.
  for (bool workThrough : {true, false}) {
    SCOPED_TRACE(workThrough ? "work through it" : "read the disk again");
    image::DiskImage recorder = disk();
    saveDrive(0, recorder);
    attach(1);
    ASSERT_EQ(scanDisk(), 0);
    tree().select(findItem("B.vro"));
    // A choice made before the image, to see whether it survives the new scan that follows.
    ASSERT_TRUE(chooseByDoubleClick(false));
    std::string target = folder() + "/made.img";
    fake::targets.savePaths.push_back(target);
    // The queued answer is the one for MsgWorkThroughImage, so it must be in place before the
    // command runs.
    fake::answers.push_back(workThrough ? AnswerYes : AnswerNo);
    fake::boxes.clear();
    fake::progress = fake::ProgressLog{};

    EXPECT_EQ(makeImageCommand(), 0);
    EXPECT_TRUE(sameFiles(target, testDrivePath(0)));
    ImageMap map;
    MapError error;
    ASSERT_EQ(loadImageMap((target + ".map").c_str(), std::filesystem::file_size(testDrivePath(0)),
                           &map, &error),
              1);
    EXPECT_EQ(map.bytes(MapFinished), std::filesystem::file_size(testDrivePath(0)));
    // The chosen file is chosen still, in the tree scanned again through the image.
    EXPECT_EQ(selection.chosenCount, 1u);
    EXPECT_NE(nodeStore.nodes[nodeOfItem(findItem("B.vro"))].chosenMark, 0);
    ASSERT_EQ(gReports.size(), 1u);
    EXPECT_NE(gReports[0].find(messageText(MsgImageWhole)), std::string::npos);
    EXPECT_EQ(gMapsOpened, 1);
    EXPECT_GT(gMapRefreshes, 0);
    EXPECT_TRUE(boxShown(MsgWorkThroughImage));
    bool lastArea = false;
    // The states are searched, not just the last one looked at, because the area may be followed
    // by others without this text.
    for (const ProgressState& state : fake::progress.states)
      if (state.area == "Area 4 of 4: The rest of the disk") lastArea = true;
    EXPECT_TRUE(lastArea);
    // The window must be free to close again once the command has returned.
    EXPECT_TRUE(mainMayClose);
    EXPECT_EQ(throughActive(), workThrough);
    EXPECT_EQ(std::string(mainTitle()),
              workThrough ? std::string("made.img -") + MainWindowTitle : MainWindowTitle);
    // Ends the work through the image and clears path, title and counters, so the second round
    // starts from the drive as the first did.
    finishThrough();
    setThroughImagePath("");
    setTitleImage(nullptr);
    gReports.clear();
    gMapsOpened = gMapRefreshes = 0;
  }
}

TEST_F(DiskImageTest, TheReportNamesTheRecordingsWhoseSectorsCouldNotBeRead) {
  image::DiskImage recorder = disk();
  saveDrive(0, recorder);
  attach(1);
  ASSERT_EQ(scanDisk(), 0);
  // Installed after the scan, so only the making of the image meets the bad sectors.
  faulty::install(true);
  // With 1024 sectors to a cluster, sector 1030 falls behind the first cluster of A.vro. Three
  // sectors of 512 bytes are the 1,536 bytes the report has to name.
  faulty::addBadSectors(sector_ + 1030, 3);
  std::string target = folder() + "/bad.img";
  fake::targets.savePaths.push_back(target);
  fake::answers.push_back(AnswerNo);
  // The command returns -1 because the image is incomplete, but the report is still given.
  EXPECT_EQ(makeImageCommand(), -1);
  ASSERT_EQ(gReports.size(), 1u);
  const std::string& report = gReports[0];
  EXPECT_NE(report.find(messageText(MsgRecordingsNotInImage)), std::string::npos);
  EXPECT_NE(report.find("A.vro: 1.5 KiB (1 536)"), std::string::npos) << report;
  EXPECT_EQ(report.find("B.vro"), std::string::npos) << report;
  EXPECT_EQ(report.find(messageText(MsgImageWhole)), std::string::npos);
}

TEST_F(DiskImageTest, AnAbortStopsTheImageAndItsMapStaysTrue) {
  image::DiskImage recorder = disk();
  saveDrive(0, recorder);
  attach(1);
  ASSERT_EQ(scanDisk(), 0);
  std::string target = folder() + "/stopped.img";
  fake::targets.savePaths.push_back(target);
  fake::answers.push_back(AnswerNo);  // no work through it
  fake::progress = fake::ProgressLog{};
  // Set after the log is replaced, or the new log would wipe it out.
  fake::progress.abortAtPump = 3;
  EXPECT_EQ(makeImageCommand(), -1);
  ASSERT_EQ(gReports.size(), 1u);
  EXPECT_NE(gReports[0].find(messageText(MsgImageStopped)), std::string::npos);
  ImageMap map;
  MapError error;
  ASSERT_EQ(loadImageMap((target + ".map").c_str(), std::filesystem::file_size(testDrivePath(0)),
                         &map, &error),
            1);
  // Shows that the abort came before the end; on a finished image the check below would say little
  // about stopping.
  EXPECT_GT(map.bytes(MapNonTried), 0u);
  // What the map has as rescued is the disk's.
  std::string drive = testDrivePath(0);
  // Only blocks marked as finished are compared. The others may hold anything, but a finished mark
  // on bytes that were not copied would lose data unnoticed when the image is completed later.
  map.forEach(0, map.size(), [&](const MapBlock& block) {
    if (block.status == MapFinished)
      EXPECT_TRUE(sameBytes(target, drive, block.pos, block.size)) << block.pos;
  });
  EXPECT_TRUE(mainMayClose);
}

TEST(ImageCellsTest, ACellShowsTheWorstOfItsBytes) {
  // A map of 10 cells of 1024 bytes (a pane of 50 x 5 pixels holds 10 cells).
  struct Case {
    const char* what;
    std::vector<MapBlock> blocks;  // over a map not tried
    std::vector<ImageCellState> cells;
  };
  const ImageCellState R = ImageCellRescued, P = ImageCellPartly, N = ImageCellNotTried,
                       U = ImageCellUnreadable;
  // A cell covers 1024 bytes, so 1536 read bytes fill cell 0 and half of cell 1, which is partly
  // read. A failed part outweighs the rest of its cell: the bad sector at 4608 lies in cell 4, and
  // bytes 7000 to 8999 touch cells 6, 7 and 8.
  const Case cases[] = {
      {"nothing read", {}, {N, N, N, N, N, N, N, N, N, N}},
      {"all read", {{0, 10240, MapFinished}}, {R, R, R, R, R, R, R, R, R, R}},
      {"half a cell", {{0, 1536, MapFinished}}, {R, P, N, N, N, N, N, N, N, N}},
      {"one bad sector among read ones",
       {{0, 10240, MapFinished}, {4096 + 512, 512, MapBadSector}},
       {R, R, R, R, U, R, R, R, R, R}},
      {"failed, not trimmed, across two cells",
       {{7000, 2000, MapNonTrimmed}},
       {N, N, N, N, N, N, U, U, U, N}},
      {"not scraped beside rescued",
       {{0, 2048, MapFinished}, {2048, 512, MapNonScraped}},
       {R, R, U, N, N, N, N, N, N, N}},
  };
  for (const Case& c : cases) {
    ImageMap map(10240);
    for (const MapBlock& block : c.blocks)
      map.set(block.pos, block.size, block.status);
    ImageCells cells;
    countImageCells(map, 50, 5, &cells);
    EXPECT_EQ(cells.bytesPerCell, 1024u) << c.what;
    std::vector<ImageCellState> states;
    for (uint8_t state : cells.states)
      states.push_back(static_cast<ImageCellState>(state));
    EXPECT_EQ(states, c.cells) << c.what;
    // Each byte is counted in exactly one of the three sums, so together they give the map's size.
    EXPECT_EQ(cells.rescued + cells.unreadable + cells.notTried, 10240u) << c.what;
  }
}

TEST(ImageCellsTest, ALargeDiskFitsTheGridAndASmallPaneCountsNothing) {
  // 2 TB with 100,000 bad sectors: every byte in a cell, the last cell partly used.
  uint64_t size = 2000398934016ull;
  ImageMap map(size);
  map.set(0, size, MapFinished);
  // The bad sectors lie about 20 MB apart, so none overlap and the sum of unreadable bytes is
  // exactly 100,000 times 512.
  for (uint64_t i = 0; i < 100000; ++i)
    map.set(i * 19999999488ull / 1000, 512, MapBadSector);
  ImageCells cells;
  countImageCells(map, 400, 300, &cells);
  // Together with the 50 by 5 pane above, this fits cells of 5 by 5 pixels: 80 columns by 60 rows.
  EXPECT_EQ(cells.grid.columns * cells.grid.rows, 4800u);
  EXPECT_LE(cells.grid.cellCount, 4800u);
  // The cell size is rounded up to whole sectors, so the cells may reach past the end of the disk
  // but never fall short of it.
  EXPECT_GE(cells.bytesPerCell * cells.grid.cellCount, size);
  EXPECT_EQ(cells.bytesPerCell % 512, 0u);
  EXPECT_EQ(cells.unreadable, 100000u * 512);
  // Four pixels are too narrow for one cell. The same object is used again, so this also shows
  // that the earlier states are dropped.
  countImageCells(map, 4, 300, &cells);
  EXPECT_EQ(cells.grid.cellCount, 0u);
  EXPECT_TRUE(cells.states.empty());
}

}  // namespace
