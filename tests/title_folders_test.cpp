// Title folders: the parts of each recording of several parts gathered in MEDIA.
#include <gtest/gtest.h>

#include <cstring>

#include "base/messages.h"
#include "catalogue/directory_scan.h"
#include "catalogue/memory_tree.h"
#include "catalogue/node_store.h"
#include "catalogue/recording_db.h"
#include "catalogue/title_folders.h"
#include "disk/fat.h"
#include "settings/settings.h"
#include "tests/support/engine_test.h"
#include "tests/support/mmedb_builder.h"
#include "tests/support/tree_dump.h"

namespace {

using image::DiskImage;
using image::Series;

// The tests write a disk image, scan it and look at the result in two ways: as records in
// nodeStore and as items of the tree, which nodeOfItem links to those records.
class TitleFoldersTest : public EngineTest {
 protected:
  // The image has to be saved as drive 0 before attach, and attached before scanDisk can read it.
  // Returns what scanDisk gives, 0 on success.
  int scan(const DiskImage& disk) {
    saveDrive(0, disk);
    attach(1);
    return scanDisk();
  }

  // Root files for every part of the database, then the database itself.
  static DiskImage diskWith(const mmedb::Database& database, Series series = Series::RH200) {
    DiskImage disk(series);
    // A disk of the RH200 series is known by its JUKEBOX.
    if (series == Series::RH200) disk.addFolder(DiskImage::Root, "JUKEBOX");
    // Parts go in as the database lists them, so part 1 stands before part 2 in the directory.
    for (const mmedb::Recording& recording : database.recordings) {
      for (const mmedb::Part& part : recording.parts) {
        disk.addFile(DiskImage::Root, part.name, "str", part.size, {}, 0, image::Content::Sparse);
      }
    }
    mmedb::addTo(disk, database);
    return disk;
  }

  // Part i is named from its number in four hex digits and id, such as 0001AAAA for the second,
  // and is larger than the one before: 524288, 1048576, 1572864 bytes. Recordings on one disk need
  // different ids, or their part names would clash.
  static mmedb::Recording recording(const std::string& title, const std::string& id, int parts,
                                    int layout = 2) {
    mmedb::Recording r;
    r.title = title;
    for (int i = 0; i < parts; ++i) {
      char prefix[16];
      snprintf(prefix, sizeof prefix, "%04X%s", i, id.c_str());
      r.parts.push_back({mmedb::partName(layout, prefix), 524288u * (i + 1), 600u * (i + 1)});
    }
    return r;
  }

  static std::vector<uint32_t> titleNodes() {
    std::vector<uint32_t> titles;
    for (uint32_t i = 0; i < nodeStore.count; ++i) {
      if (nodeStore.nodes[i].info.kind == KindTitle) titles.push_back(i);
    }
    return titles;
  }

  // Node names of the children of an item.
  static std::vector<std::string> childNames(TreeItem item) {
    std::vector<std::string> names;
    for (TreeItem child = tree().firstChild(item); child != NoItem;
         child = tree().nextSibling(child)) {
      // The node's name is taken, as the item's text carries more than the name.
      names.push_back(nodeStore.nodes[nodeOfItem(child)].name);
    }
    return names;
  }
};

// Three parts make a folder named with the recording's start, its title and the number of parts; a
// recording of one part gets none. The folder stands at depth 2 under MEDIA, its parts at depth 3,
// each pointing back to it through titleNode.
TEST_F(TitleFoldersTest, ThreePartsGoIntoOneTitleFolder) {
  mmedb::Database database;
  database.recordings = {recording("Film", "AAAA", 3), recording("Short", "BBBB", 1)};
  ASSERT_EQ(scan(diskWith(database)), 0);
  std::vector<uint32_t> titles = titleNodes();
  ASSERT_EQ(titles.size(), 1u);
  const CatalogueNode& title = nodeStore.nodes[titles[0]];
  EXPECT_STREQ(title.name, "0803152015 Film [3]");
  EXPECT_EQ(title.depth, 2);
  TreeItem titleItem = findItem(title.name);
  int image = -1;
  tree().getItem(titleItem, nullptr, 0, &image, nullptr, nullptr);
  EXPECT_EQ(image, IconTitle);
  std::vector<std::string> parts = {"0803152015 Film.001.vro", "0803152015 Film.002.vro",
                                    "0803152015 Film.003.vro"};
  EXPECT_EQ(childNames(titleItem), parts);
  for (const std::string& name : parts) {
    const CatalogueNode& part = nodeStore.nodes[nodeOfItem(findItem(name))];
    EXPECT_EQ(part.depth, 3);
    EXPECT_EQ(part.titleNode, titles[0]);
  }
  // MEDIA shows the title folder and the single recording, not the parts.
  std::vector<std::string> media = {"0803152015 Film [3]", "0803152015 Short.vro"};
  EXPECT_EQ(childNames(findItem("MEDIA")), media);
  EXPECT_TRUE(fake::boxes.empty());
}

// Five parts lie on the disk, yet MEDIA has two children: every part has moved into its own
// recording's folder.
TEST_F(TitleFoldersTest, TwoRecordingsGiveTwoFolders) {
  mmedb::Database database;
  database.recordings = {recording("Alpha", "AAAA", 2), recording("Beta", "BBBB", 3)};
  ASSERT_EQ(scan(diskWith(database)), 0);
  std::vector<uint32_t> titles = titleNodes();
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(childNames(findItem("0803152015 Alpha [2]")).size(), 2u);
  EXPECT_EQ(childNames(findItem("0803152015 Beta [3]")).size(), 3u);
  EXPECT_EQ(childNames(findItem("MEDIA")).size(), 2u);
}

// The folder comes into being at part 1. Part 2, met earlier, finds no folder and stays directly
// in MEDIA; part 3, met later, goes in. The name still says [3], because the number counts the
// recording's parts and not the children.
TEST_F(TitleFoldersTest, PartBeforeItsFirstPartStaysOutsideInDiskOrder) {
  mmedb::Database database;
  mmedb::Recording film = recording("Film", "AAAA", 3);
  database.recordings = {film};
  // The disk holds part 2 first: in directory order it is met before part 1.
  DiskImage disk(Series::RH200);
  disk.addFolder(DiskImage::Root, "JUKEBOX");
  for (int part : {1, 0, 2}) {
    disk.addFile(DiskImage::Root, film.parts[part].name, "str", film.parts[part].size, {}, 0,
                 image::Content::Sparse);
  }
  mmedb::addTo(disk, database);
  // This value keeps items in directory order, which the case depends on.
  settings.sortOrder = 1;
  ASSERT_EQ(scan(disk), 0);
  // The title folder takes its sorted place even among unsorted items.
  std::vector<std::string> media = {"0803152015 Film [3]", "0803152015 Film.002.vro"};
  EXPECT_EQ(childNames(findItem("MEDIA")), media);
  std::vector<std::string> inside = {"0803152015 Film.001.vro", "0803152015 Film.003.vro"};
  EXPECT_EQ(childNames(findItem("0803152015 Film [3]")), inside);
}

// Three separate reasons lead to the same tree: no title nodes, and the three parts directly in
// MEDIA.
TEST_F(TitleFoldersTest, NoTitleFoldersWhenTheyAreNotWanted) {
  mmedb::Database database;
  database.recordings = {recording("Film", "AAAA", 3)};
  struct Case {
    const char* what;
    uint8_t hideTitleFolders;
    uint8_t nameVariant;
    bool withDatabase;
  } const cases[] = {
      {"hidden", 1, 0, true}, {"true names", 0, 1, true}, {"no MME.DB", 0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings.hideTitleFolders = c.hideTitleFolders;
    settings.nameVariant = c.nameVariant;
    DiskImage disk = c.withDatabase ? diskWith(database) : DiskImage(Series::RH200);
    if (!c.withDatabase) {
      disk.addFolder(DiskImage::Root, "JUKEBOX");
      for (const mmedb::Part& part : database.recordings[0].parts) {
        disk.addFile(DiskImage::Root, part.name, "str", part.size, {}, 0, image::Content::Sparse);
      }
    }
    // Disk and database of the case before are dropped first; otherwise the last case, which has
    // no database, could still find the old one.
    resetRecorderDisk();
    releaseRecordingDatabase();
    ASSERT_EQ(scan(disk), 0);
    EXPECT_TRUE(titleNodes().empty());
    EXPECT_EQ(childNames(findItem("MEDIA")).size(), 3u);
  }
}

TEST_F(TitleFoldersTest, MediaAfterManyRootChildrenStillGetsItsTitles) {
  mmedb::Database database;
  database.recordings = {recording("Film", "AAAA", 3)};
  DiskImage disk = diskWith(database, Series::Other);
  int media = disk.addFolder(DiskImage::Root, "MEDIA");
  // Files whose texts sort before the folder MEDIA stand beside it at depth 1.
  for (const char* name : {"a", "b", "c", "d", "e", "f"})
    disk.addFile(media, name, "avi", 10);
  ASSERT_EQ(scan(disk), 0);
  std::vector<uint32_t> titles = titleNodes();
  ASSERT_EQ(titles.size(), 1u);
  EXPECT_EQ(childNames(findItem(nodeStore.nodes[titles[0]].name)).size(), 3u);
}

TEST_F(TitleFoldersTest, TitleLineShowsTheRecordingsStartWhateverTheDateOption) {
  mmedb::Database database;
  database.recordings = {recording("Film", "AAAA", 3)};
  settings.dateSource = 1;
  ASSERT_EQ(scan(diskWith(database)), 0);
  std::vector<uint32_t> titles = titleNodes();
  ASSERT_EQ(titles.size(), 1u);
  char text[ItemTextSize];
  tree().getItem(findItem(nodeStore.nodes[titles[0]].name), text, sizeof text, nullptr, nullptr,
                 nullptr);
  EXPECT_NE(std::string(text).find("]  R "), std::string::npos) << text;
  char expected[ItemTextSize];
  // The title folder's line is built from its first part: titleText given that part's node must
  // yield the same text.
  titleText(expected, sizeof expected, nodeOfItem(findItem("0803152015 Film.001.vro")));
  EXPECT_STREQ(text, expected);
}

TEST_F(TitleFoldersTest, RefusedTreeQueryStopsWithMessage33) {
  mmedb::Database database;
  database.recordings = {recording("Film", "AAAA", 3)};
  // Hidden during the scan, so the scan makes no titles and showTitles then runs by itself on a
  // plain tree.
  settings.hideTitleFolders = 1;
  ASSERT_EQ(scan(diskWith(database)), 0);
  // The 0 makes the very next tree query fail; the -1 further down switches that off before the
  // results are read.
  failMemoryTreeAfter(0);
  EXPECT_EQ(showTitles(), -1);
  failMemoryTreeAfter(-1);
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(fake::boxes[0].text, messageText(MsgTreeItemError));
  EXPECT_TRUE(titleNodes().empty());
}

TEST_F(TitleFoldersTest, RebuildMakesTheTitlesAfresh) {
  mmedb::Database database;
  database.recordings = {recording("Film", "AAAA", 3)};
  ASSERT_EQ(scan(diskWith(database)), 0);
  uint32_t count = nodeStore.count;
  ASSERT_EQ(rebuildTree(), 0);
  // An equal count shows the old title node was dropped before the new one was made; kept, it
  // would raise the count by one.
  EXPECT_EQ(nodeStore.count, count);
  EXPECT_EQ(titleNodes().size(), 1u);
  settings.hideTitleFolders = 1;
  ASSERT_EQ(rebuildTree(), 0);
  EXPECT_TRUE(titleNodes().empty());
  // With the title nodes gone, no part may keep an index to one; 0 stands for no title.
  for (uint32_t i = 0; i < nodeStore.count; ++i)
    EXPECT_EQ(nodeStore.nodes[i].titleNode, 0);
}

}  // namespace
