// The catalogue text export: its lines, the chosen top folders and the write switch.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/catalogue_export.h"
#include "catalogue/directory_scan.h"
#include "catalogue/node_store.h"
#include "copy/target_checks.h"
#include "platform/system.h"
#include "settings/settings.h"
#include "tests/support/engine_test.h"
#include "tests/support/tree_dump.h"

namespace {

using image::DiskImage;
using image::Series;

// Each test builds a disk image, lets scan() fill the tree from it, exports the tree to path_ and
// compares the file's bytes with lines made from the tree's own item texts.
class CatalogueExportTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    useStoredNames();
    path_ = folder() + "/catalogue.txt";
  }

  void scan(const DiskImage& disk) {
    saveDrive(0, disk);
    attach(1);
    ASSERT_EQ(scanDisk(), 0);
    // Boxes shown by the scan are dropped, so that the tests count only those of the export.
    fake::boxes.clear();
  }

  // Reads in binary mode, so that the \r\n line ends arrive unchanged on every platform. A file
  // that cannot be opened gives an empty string, just as an empty file does.
  std::string written() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The item text of the node named name, less the leading blanks the file drops.
  static std::string fileText(const std::string& name) {
    char text[ItemTextSize];
    tree().getItem(findItem(name), text, sizeof text, nullptr, nullptr, nullptr);
    const char* start = text;
    // At most five leading blanks are dropped; a sixth would stay in the expected line.
    for (int i = 0; i < 5 && *start == ' '; ++i)
      ++start;
    return start;
  }

  // One file directly in a top folder, one a folder deeper, an empty top folder and a recording in
  // the root. No MEDIA folder is added: the export lists the root's recording under that name.
  static DiskImage rh200() {
    DiskImage disk(Series::RH200);
    int jukebox = disk.addFolder(DiskImage::Root, "JUKEBOX");
    disk.addFile(jukebox, "Song", "mp3", 10);
    int photo = disk.addFolder(DiskImage::Root, "PHOTO");
    int trip = disk.addFolder(photo, "Trip");
    disk.addFile(trip, "Beach", "jpg", 10);
    disk.addFolder(DiskImage::Root, "VIDEO");
    disk.addFile(DiskImage::Root, "0000FILM", "str", 1000);
    return disk;
  }

  std::string path_;
};

TEST_F(CatalogueExportTest, AllFourFoldersWithTheirContentsIndented) {
  scan(rh200());
  ASSERT_EQ(writeCatalogueTo(path_.c_str()), 0);
  // Each level is indented by two blanks: Trip inside PHOTO has two, Beach.jpg inside Trip has
  // four. VIDEO is empty and still gets its line.
  std::string expected = "[JUKEBOX]\r\n  " + fileText("Song.mp3") + "\r\n[MEDIA]\r\n  " +
                         fileText("0000FILM.str") + "\r\n[PHOTO]\r\n  [Trip]\r\n    " +
                         fileText("Beach.jpg") + "\r\n[VIDEO]\r\n";
  EXPECT_EQ(written(), expected);
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(fake::boxes[0].kind, BoxWarning);
  EXPECT_EQ(fake::boxes[0].text, "Catalogue of disk LG is written down in a file:\n" + path_);
}

TEST_F(CatalogueExportTest, UncheckedFolderIsLeftOutWithItsContents) {
  scan(rh200());
  settings.exportSkipPhoto = 1;
  settings.exportSkipJukebox = 1;
  ASSERT_EQ(writeCatalogueTo(path_.c_str()), 0);
  // Trip and Beach.jpg are gone along with PHOTO, though only the top folder has a switch.
  EXPECT_EQ(written(), "[MEDIA]\r\n  " + fileText("0000FILM.str") + "\r\n[VIDEO]\r\n");
}

TEST_F(CatalogueExportTest, MediaFoldersOwnFilesAndFoldersFollowItsBoxOnTheOtherSeries) {
  DiskImage disk(Series::Other);
  int media = disk.addFolder(DiskImage::Root, "MEDIA");
  disk.addFile(media, "Clip", "avi", 10);  // its text sorts before the folder MEDIA
  int music = disk.addFolder(media, "Music");
  disk.addFile(music, "Song", "mp3", 10);
  int photo = disk.addFolder(media, "PHOTO");
  disk.addFile(photo, "Beach", "jpg", 10);
  disk.addFile(DiskImage::Root, "0000FILM", "str", 1000);
  scan(disk);
  ASSERT_EQ(writeCatalogueTo(path_.c_str()), 0);
  // What lies inside the disk's MEDIA folder comes out at the top level: Clip.avi without an
  // indent, Music and PHOTO as folders of their own. Under [MEDIA] itself stands only the
  // recording from the root.
  EXPECT_EQ(written(), fileText("Clip.avi") + "\r\n[MEDIA]\r\n  " + fileText("0000FILM.str") +
                           "\r\n[Music]\r\n  " + fileText("Song.mp3") + "\r\n[PHOTO]\r\n  " +
                           fileText("Beach.jpg") + "\r\n");
  // Without MEDIA's box, only the folder of the PHOTO box is left.
  settings.exportSkipMedia = 1;
  ASSERT_EQ(writeCatalogueTo(path_.c_str()), 0);
  // Clip.avi and Music go with MEDIA because they have no switch of their own; PHOTO has one,
  // which is still off, so it stays.
  EXPECT_EQ(written(), "[PHOTO]\r\n  " + fileText("Beach.jpg") + "\r\n");
}

TEST_F(CatalogueExportTest, TopFolderOfAnotherNameIsNotWrittenNorTheFilesAfterIt) {
  DiskImage disk(Series::RH200);
  int jukebox = disk.addFolder(DiskImage::Root, "JUKEBOX");
  disk.addFile(jukebox, "Song", "mp3", 10);
  int other = disk.addFolder(DiskImage::Root, "OTHER");
  disk.addFile(other, "Note", "txt", 10);
  scan(disk);
  // Note.txt must be in the tree, or its absence from the file would say nothing about the export.
  ASSERT_NE(findItem("Note.txt"), NoItem);
  ASSERT_EQ(writeCatalogueTo(path_.c_str()), 0);
  EXPECT_EQ(written(), "[JUKEBOX]\r\n  " + fileText("Song.mp3") + "\r\n[MEDIA]\r\n");
}

TEST_F(CatalogueExportTest, TitleFolderIsOneLineWithoutItsParts) {
  settings.nameVariant = 0;
  scan(image::demoImage(Series::RH200));
  ASSERT_EQ(writeCatalogueTo(path_.c_str()), 0);
  std::string text = written();
  TreeItem title = findItem("0803152100 Film night [3]");
  // Checked before fileText looks up the same name, which needs an existing node.
  ASSERT_NE(title, NoItem);
  // The line ends on both sides make sure that the title is a whole line, indented by two blanks
  // as an entry of a top folder.
  EXPECT_NE(text.find("\r\n  " + fileText("0803152100 Film night [3]") + "\r\n"),
            std::string::npos);
  EXPECT_EQ(text.find("Film night.001"), std::string::npos);
  EXPECT_NE(text.find("0803141930 News.vro"), std::string::npos);
}

TEST_F(CatalogueExportTest, EmptyTreeIsMessage33AndAnEmptyFile) {
  // No scan has run, so the tree holds no item to load.
  ASSERT_EQ(writeCatalogueTo(path_.c_str()), -1);
  EXPECT_EQ(written(), "");
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(fake::boxes[0].text, "Error at loading the information on an element of a tree.");
}

// Replaces only the write, so the file is still opened in the usual way and the failure comes from
// writing to it.
int failingWrite(OsHandle, const void*, uint32_t, uint32_t* done) {
  *done = 0;
  return -1;
}

TEST_F(CatalogueExportTest, FailedWriteIsMessage83AndNoSuccessMessage) {
  scan(rh200());
  sys.writeFile = failingWrite;
  EXPECT_EQ(writeCatalogueTo(path_.c_str()), -1);
  ASSERT_EQ(fake::boxes.size(), 1u);
  // rfind with position 0 can match only at the very start, so this compares the beginning of the
  // box and leaves open what follows.
  EXPECT_EQ(fake::boxes[0].text.rfind("Error at record of a file.", 0), 0u);
}

TEST_F(CatalogueExportTest, FileThatCannotBeCreatedIsMessage82) {
  scan(rh200());
  // The folders on the way do not exist, so creating the file fails before anything is written.
  std::string missing = folder() + "/no/such/folder/catalogue.txt";
  EXPECT_EQ(writeCatalogueTo(missing.c_str()), -1);
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(fake::boxes[0].text.rfind("Error at opening a file for record.\n" + missing, 0), 0u);
}

// The date that fixedTime hands out; a test fills it before it asks for a name.
LocalTime gNow;
void fixedTime(LocalTime* now) {
  *now = gNow;
}

TEST_F(CatalogueExportTest, ProposedNameCarriesTheLocalDate) {
  gNow.year = 2026;
  gNow.month = 3;
  gNow.day = 7;
  sys.localTime = fixedTime;
  char name[64];
  proposedCatalogueName(name, sizeof name);
  // Month and day are padded to two digits, 3 to 03 and 7 to 07, so the names sort by date.
  EXPECT_STREQ(name, "hdd_lg.2026_03_07.txt");
}

TEST_F(CatalogueExportTest, WriteTxtAsksWithThePanelAndWritesTheChosenFile) {
  scan(rh200());
  gNow.year = 2026;
  gNow.month = 12;
  gNow.day = 14;
  sys.localTime = fixedTime;
  setTargetDialogsView(fake::targetDialogsView());
  fake::targets = fake::TargetDialogsLog{};
  // One path answers one dialog. The second writeCatalogue below finds no path left, which counts
  // as cancelled.
  fake::targets.savePaths = {path_};
  ASSERT_EQ(writeCatalogue(), 0);
  ASSERT_EQ(fake::targets.saveRequests.size(), 1u);
  EXPECT_EQ(fake::targets.saveRequests[0].name, "hdd_lg.2026_12_14.txt");
  EXPECT_EQ(fake::targets.saveRequests[0].panel, SaveWithExportPanel);
  EXPECT_EQ(written().rfind("[JUKEBOX]\r\n", 0), 0u);
  // Cancelled: nothing is written, and the next save dialog of a copy shows no panel.
  std::filesystem::remove(path_);
  // The file of the first call has been removed, so finding none afterwards shows that the
  // cancelled call created nothing.
  EXPECT_EQ(writeCatalogue(), -1);
  EXPECT_FALSE(std::filesystem::exists(path_));
  // Passes the proposed name in; the size leaves room for a full path.
  char copyPath[TargetPathSize] = "film.vro";
  chooseSaveFile(copyPath);
  // The panel belongs to the catalogue's dialog alone and must not carry over, not even after a
  // cancelled one.
  EXPECT_EQ(fake::targets.saveRequests.back().panel, SaveWithoutPanel);
  setTargetDialogsView(nullptr);
}

}  // namespace
