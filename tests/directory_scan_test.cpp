// The directory scan: both series, the root's clusters, MEDIA and the top folders,
// faults in directories and how the scan carries on, the limits of the store.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/main_view.h"
#include "base/messages.h"
#include "catalogue/directory_scan.h"
#include "catalogue/memory_tree.h"
#include "catalogue/node_store.h"
#include "disk/fat.h"
#include "platform/system.h"
#include "settings/settings.h"
#include "tests/support/engine_test.h"
#include "tests/support/mmedb_builder.h"
#include "tests/support/tree_dump.h"

namespace {

using image::DiskImage;
using image::Record;
using image::Series;

// Each test builds a disk image, scans it and compares the tree, the node store and the message
// boxes with what the image should give. Faults inside a directory let the scan end with 0 and
// show in the boxes, while a fault that leaves no usable disk or root gives -1. A test therefore
// has to check the boxes as well as the result.
class DirectoryScanTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The expected names are those in the directory records. The one test that needs the
    // recorder's database sets nameVariant back for itself.
    useStoredNames();
  }

  // Saves the image as drive 0 and attaches just that drive. A second call in one test replaces
  // the image, but recorderDisk keeps what it learned until resetRecorderDisk.
  int scan(const DiskImage& disk) {
    saveDrive(0, disk);
    attach(1);
    return scanDisk();
  }

  // Goes from the name to the tree item and from there to the node, so the link between tree and
  // store is exercised too. The reference points into the store, whose slots a later scan or
  // rebuild fills anew.
  static const CatalogueNode& node(const std::string& name) {
    TreeItem item = findItem(name);
    EXPECT_NE(item, NoItem) << name;
    return nodeStore.nodes[nodeOfItem(item)];
  }

  static bool shown(int message) { return fake::shown(messageText(message)); }

  // A record that is not on a disk yet, so a test can spoil its bytes before addRecord. It has the
  // extension "str" and no first cluster; a test that needs one sets it.
  static Record fileRecord(Series series, const std::string& name, uint64_t size) {
    Record record;
    image::putName(record, series, image::utf16(name), u"str");
    image::putKind(record, 0x20);
    image::putSize(record, size);
    return record;
  }
};

TEST_F(DirectoryScanTest, OtherSeriesPutsMediaContentsBesideTheRecordings) {
  DiskImage disk(Series::Other);
  disk.addFile(DiskImage::Root, "0000FILM", "str", 1000);
  int media = disk.addFolder(DiskImage::Root, "MEDIA");
  int music = disk.addFolder(media, "Music");
  disk.addFile(music, "Song", "mp3", 10);
  disk.addFile(media, "Clip", "avi", 10);
  ASSERT_EQ(scan(disk), 0);
  EXPECT_EQ(recorderDisk.series, SeriesOther);
  // MEDIA in the tree is not the folder on the disk: it collects the recordings of the root, while
  // the contents of the disk's MEDIA move up beside it.
  std::vector<std::string> expected = {"HDD_LG",           "  Clip.avi", "  MEDIA",
                                       "    0000FILM.str", "  Music",    "    Song.mp3"};
  EXPECT_EQ(treeNames(), expected);
  // HDD_LG is depth 0, its children 1, so a recording in MEDIA and a file in Music are both at 2.
  EXPECT_EQ(node("0000FILM.str").depth, 2);
  EXPECT_EQ(node("Song.mp3").depth, 2);
  EXPECT_TRUE(fake::boxes.empty());
  EXPECT_TRUE(traced("End of dump"));
}

TEST_F(DirectoryScanTest, Rh200SeriesMakesTopFoldersAndLeavesMediaUnread) {
  DiskImage disk(Series::RH200);
  int jukebox = disk.addFolder(DiskImage::Root, "JUKEBOX");
  disk.addFile(jukebox, "Song", "mp3", 10);
  int media = disk.addFolder(DiskImage::Root, "MEDIA");
  disk.addFile(media, "Hidden", "avi", 10);
  int photo = disk.addFolder(DiskImage::Root, "PHOTO");
  int trip = disk.addFolder(photo, "Trip");
  disk.addFile(trip, "Beach", "jpg", 10);
  disk.addFolder(DiskImage::Root, "VIDEO");
  disk.addFile(DiskImage::Root, "0000FILM", "str", 1000);
  ASSERT_EQ(scan(disk), 0);
  EXPECT_EQ(recorderDisk.series, SeriesRH200);
  std::vector<std::string> expected = {"HDD_LG",   "  JUKEBOX",        "    Song.mp3",
                                       "  MEDIA",  "    0000FILM.str", "  PHOTO",
                                       "    Trip", "      Beach.jpg",  "  VIDEO"};
  EXPECT_EQ(treeNames(), expected);
  // Here the root's recordings fill MEDIA as well, but the disk's own MEDIA directory is not read,
  // so what it holds does not appear anywhere.
  EXPECT_EQ(findItem("Hidden.avi"), NoItem);
  EXPECT_TRUE(fake::boxes.empty());
}

TEST_F(DirectoryScanTest, FourthTopFolderIsLeftOutWithMessage99) {
  DiskImage disk(Series::RH200);
  for (const char* name : {"JUKEBOX", "PHOTO", "VIDEO", "EXTRA", "MORE"}) {
    disk.addFolder(DiskImage::Root, name);
  }
  ASSERT_EQ(scan(disk), 0);
  std::vector<std::string> expected = {"HDD_LG", "  JUKEBOX", "  MEDIA", "  PHOTO", "  VIDEO"};
  EXPECT_EQ(treeNames(), expected);
  // Three folders are taken, JUKEBOX, PHOTO and VIDEO. EXTRA and MORE are refused with one message
  // each. MEDIA stands in the tree without a record on this disk and does not use up one of the
  // three places.
  EXPECT_EQ(fake::countShown(messageText(MsgTooManyTopFolders)), 2);
}

// JUKEBOX ahead of MEDIA means RH200, MEDIA ahead of JUKEBOX the other series. PHOTO and VIDEO
// alone do not make it RH200.
TEST_F(DirectoryScanTest, SeriesIsDecidedByWhatComesFirst) {
  struct Case {
    std::vector<const char*> folders;
    RecorderSeries series;
  } const cases[] = {{{"JUKEBOX", "MEDIA"}, SeriesRH200},
                     {{"MEDIA", "JUKEBOX"}, SeriesOther},
                     {{"PHOTO", "VIDEO"}, SeriesOther}};
  for (const Case& c : cases) {
    // The image has to be built for the series the case expects, since the layout of a record
    // depends on it.
    DiskImage disk(c.series == SeriesRH200 ? Series::RH200 : Series::Other);
    for (const char* folder : c.folders)
      disk.addFolder(DiskImage::Root, folder);
    // Drops what the previous case left in recorderDisk, so each case is decided by its own image.
    resetRecorderDisk();
    ASSERT_EQ(scan(disk), 0);
    EXPECT_EQ(recorderDisk.series, c.series) << c.folders[0];
  }
}

TEST_F(DirectoryScanTest, EmptyRootFailsWithMessage101) {
  DiskImage disk(Series::Other);
  // Takes away the dot records too, so the root holds no record at all. That ends the scan with
  // -1, without the closing message about errors.
  disk.records(DiskImage::Root).clear();
  EXPECT_EQ(scan(disk), -1);
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(fake::boxes[0].text, "On a hard disk there is no recording.");
}

TEST_F(DirectoryScanTest, FirstRootRecordThatIsNotADotHoldsTheOthers) {
  DiskImage disk(Series::Other);
  // Without dot records the first file stands where a dot would. The scan then treats it as the
  // parent of what follows, which is why 0000NEXT comes out one level below 0000LEAD.
  disk.records(DiskImage::Root).clear();
  disk.addFile(DiskImage::Root, "0000LEAD", "str", 10);
  disk.addFile(DiskImage::Root, "0000NEXT", "str", 10);
  ASSERT_EQ(scan(disk), 0);
  std::vector<std::string> expected = {"HDD_LG", "  0000LEAD.str", "    0000NEXT.str", "  MEDIA"};
  EXPECT_EQ(treeNames(), expected);
}

TEST_F(DirectoryScanTest, SubdirectoryWithoutDotsStopsWithMessage96AndTheScanGoesOn) {
  DiskImage disk(Series::Other);
  int media = disk.addFolder(DiskImage::Root, "MEDIA");
  // Works on folders created while it is off, so it is switched back on before Fine is added and
  // Broken alone lacks its dots.
  disk.setDotRecords(false);
  int broken = disk.addFolder(media, "Broken");
  disk.addFile(broken, "Lost", "mp3", 10);
  disk.setDotRecords(true);
  int fine = disk.addFolder(media, "Fine");
  disk.addFile(fine, "Kept", "mp3", 10);
  ASSERT_EQ(scan(disk), 0);
  EXPECT_EQ(findItem("Lost.mp3"), NoItem);
  EXPECT_NE(findItem("Kept.mp3"), NoItem);
  // The folder's own record lies in MEDIA and was read there, so the folder stays in the tree
  // without its contents.
  EXPECT_NE(findItem("Broken"), NoItem);
  ASSERT_EQ(fake::boxes.size(), 2u);
  EXPECT_EQ(fake::boxes[0].text, "The structure of the directory is broken.");
  EXPECT_EQ(fake::boxes[1].text,
            "Errors in structure of recordings on disk LG are found.\n"
            "The tree of folders and files contains the incomplete information.");
}

TEST_F(DirectoryScanTest, DeletedRecordsAreSkippedOnlyWithoutACluster) {
  DiskImage disk(Series::Other);
  Record gone = fileRecord(Series::Other, "xGONE", 10);
  // The first character of the name is stored high byte first, so 00 E5 replaces the "x" with
  // U+00E5, whose low byte is the FAT mark for a deleted record.
  gone.bytes[0] = 0x00;
  gone.bytes[1] = 0xE5;
  disk.addRecord(DiskImage::Root, gone);
  Record kept = fileRecord(Series::Other, "xKEPT", 10);
  kept.bytes[1] = 0xE5;
  // The one difference that matters from the record above: with a first cluster the record counts
  // as a file whose name really begins with that letter.
  image::putFirstCluster(kept, disk.allocateCluster());
  disk.addRecord(DiskImage::Root, kept);
  ASSERT_EQ(scan(disk), 0);
  EXPECT_EQ(nodeStore.count, 3u);  // HDD_LG, MEDIA and the kept record
  // Nodes are numbered in the order they are added: HDD_LG 0, MEDIA 1, then the record.
  EXPECT_STREQ(nodeStore.nodes[2].name, "\u00e5KEPT.str");
}

// What the recovery takes from the last scan (the records it read) is of the disk that
// scan read: a scan that finds no disk leaves nothing of the one before.
TEST_F(DirectoryScanTest, AScanThatFindsNoDiskKeepsNoRecordsOfTheDiskBefore) {
  DiskImage disk(Series::Other);
  Record gone = fileRecord(Series::Other, "xGONE", 10);
  gone.bytes[0] = 0x00;
  gone.bytes[1] = 0xE5;
  disk.addRecord(DiskImage::Root, gone);
  disk.addFile(DiskImage::Root, "0000KEPT", "str", 1000);
  ASSERT_EQ(scan(disk), 0);
  // Both lists must hold something after the first scan, or finding them empty later would prove
  // nothing.
  ASSERT_EQ(deletedRecords().size(), 1u);
  ASSERT_FALSE(recordFirstClusters().empty());
  resetRecorderDisk();
  // Puts a drive that is not a recorder disk in place of the first image, so the second scan fails
  // before it can fill the lists again.
  savePlainDrive(0);
  EXPECT_NE(scanDisk(), 0);
  EXPECT_TRUE(deletedRecords().empty());
  EXPECT_TRUE(recordFirstClusters().empty());
  EXPECT_FALSE(scannedDirectory(1));
}

TEST_F(DirectoryScanTest, FaultyRecordsStopTheirDirectory) {
  struct Case {
    const char* what;
    int message;
    void (*spoil)(Record&);
  } const cases[] = {
      {"unknown type", MsgUnknownRecordType, [](Record& r) { image::putKind(r, 0x41); }},
      {"folder with a size", MsgFolderWithSize,
       [](Record& r) {
         image::putKind(r, 0x30);
         image::putSize(r, 5);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Empties the message boxes, so the count of two below holds for each case by itself.
    fake::clear();
    DiskImage disk(Series::Other);
    int media = disk.addFolder(DiskImage::Root, "MEDIA");
    disk.addFile(media, "Before", "mp3", 10);
    Record bad = fileRecord(Series::Other, "Bad", 10);
    c.spoil(bad);
    // The order of the three records is the point: Before is already in the tree when the bad one
    // stops the directory, and After is no longer reached.
    disk.addRecord(media, bad);
    disk.addFile(media, "After", "mp3", 10);
    ASSERT_EQ(scan(disk), 0);
    EXPECT_NE(findItem("Before.mp3"), NoItem);
    EXPECT_EQ(findItem("After.mp3"), NoItem);
    ASSERT_EQ(fake::boxes.size(), 2u);
    EXPECT_EQ(fake::boxes[0].text, messageText(c.message));
    EXPECT_TRUE(shown(MsgRecordingErrors));
  }
}

TEST_F(DirectoryScanTest, UsedUnitsCountFoldersAndWholeClusters) {
  DiskImage disk(Series::Other);
  int media = disk.addFolder(DiskImage::Root, "MEDIA");
  disk.addFile(media, "One", "bin", 1, {}, 0, image::Content::Sparse);
  // Exactly one cluster must count as one, and a single byte more as two. The root directory is
  // not part of the sum.
  disk.addFile(media, "Exact", "bin", 524288, {}, 0, image::Content::Sparse);
  disk.addFile(media, "More", "bin", 524289, {}, 0, image::Content::Sparse);
  disk.addFolder(media, "Empty");
  ASSERT_EQ(scan(disk), 0);
  // MEDIA itself counts as well: 1 + 1 + 1 + 2 + 1.
  EXPECT_EQ(usedUnits, 6u);
}

TEST_F(DirectoryScanTest, RootContinuesInTheClusterFat1Names) {
  DiskImage disk(Series::Other);
  for (int i = 0; i < 4100; ++i) {
    char name[16];
    // Gives "0100" and four digits, so the last file is 01004099. Eight characters and the
    // terminator fit the buffer.
    snprintf(name, sizeof name, "%04X%04d", 0x100, i);
    disk.addFile(DiskImage::Root, name, "bin", 0);
  }
  ASSERT_EQ(scan(disk), 0);
  // Shows that 4100 records were too many for one cluster; otherwise the checks below would not
  // touch the continuation at all.
  EXPECT_NE(recorderDisk.rootNext, 0u);
  EXPECT_NE(findItem("01004099.bin"), NoItem);
  EXPECT_EQ(node("01004099.bin").depth, 2);
  // The trace line holds both the cluster and its sector, so it proves that the second cluster was
  // read from the right place.
  EXPECT_TRUE(traced("Load Dir (claster " + std::to_string(recorderDisk.rootNext) + ", sector " +
                     std::to_string(disk.fs1ClusterSector(recorderDisk.rootNext)) + ")"));
}

TEST_F(DirectoryScanTest, RootNextBeyondTheTableFailsTheScan) {
  DiskImage disk(Series::Other);
  // Entry 1 of the table names the cluster where the root continues. A number beyond the table
  // ends the whole scan with -1, unlike the same kind of fault in a subfolder, which costs that
  // branch.
  disk.setFat1(1, 0x0FFFFFFF);
  EXPECT_EQ(scan(disk), -1);
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(fake::boxes[0].text, "Invalid number of a cluster of the directory.");
}

TEST_F(DirectoryScanTest, DirectoryClusterMarkedFreeIsMessage18) {
  DiskImage disk(Series::Other);
  int media = disk.addFolder(DiskImage::Root, "MEDIA");
  int folder = disk.addFolder(media, "Gone");
  disk.addFile(media, "After", "mp3", 10);
  // Zero marks a cluster as free, while the record in MEDIA still names it as the folder's first
  // one.
  disk.setFat1(disk.clusterOf(folder), 0);
  ASSERT_EQ(scan(disk), 0);
  EXPECT_EQ(fake::boxes[0].text, messageText(MsgFatFreeInDirectoryChain));
  EXPECT_TRUE(shown(MsgRecordingErrors));
  // The failing subfolder stops the directory that names it.
  EXPECT_EQ(findItem("After.mp3"), NoItem);
}

TEST_F(DirectoryScanTest, DirectoryLongerThanOneClusterIsMessage17) {
  DiskImage disk(Series::Other);
  int media = disk.addFolder(DiskImage::Root, "MEDIA");
  disk.addFile(media, "Kept", "mp3", 10);
  // Makes the chain of MEDIA two clusters long. The first one is still read, so Kept appears; the
  // rest is reported as left out.
  disk.setFat1(disk.clusterOf(media), disk.allocateCluster());
  ASSERT_EQ(scan(disk), 0);
  EXPECT_NE(findItem("Kept.mp3"), NoItem);
  ASSERT_EQ(fake::boxes.size(), 2u);
  EXPECT_EQ(fake::boxes[0].text, "The size of one directory exceeds the size of cluster.");
  // This fault ends with the message about an incomplete tree, not with the one about errors in
  // the recordings that a broken directory brings.
  EXPECT_TRUE(shown(MsgTreeIncomplete));
}

TEST_F(DirectoryScanTest, SecondMediaFolderInTheRootIsAnOrdinaryEntry) {
  DiskImage disk(Series::Other);
  int media = disk.addFolder(DiskImage::Root, "MEDIA");
  disk.addFile(media, "Inside", "mp3", 10);
  disk.addFolder(DiskImage::Root, "MEDIA");
  ASSERT_EQ(scan(disk), 0);
  int mediaNodes = 0;
  // Counted in the store, since a search by name returns a single item and could not tell one
  // MEDIA from two.
  for (uint32_t i = 0; i < nodeStore.count; ++i) {
    if (strcmp(nodeStore.nodes[i].name, "MEDIA") == 0) ++mediaNodes;
  }
  EXPECT_EQ(mediaNodes, 2);  // the invented folder and the second record
}

TEST_F(DirectoryScanTest, FolderNamingItsOwnAncestorIsNotReadAgain) {
  DiskImage disk(Series::Other);
  int media = disk.addFolder(DiskImage::Root, "MEDIA");
  int loop = disk.addFolder(media, "Loop");
  Record back;
  image::putName(back, Series::Other, u"Back", u"");
  image::putKind(back, 0x30);
  // Back names the cluster of the folder it lies in. Followed blindly, it would open Loop inside
  // Loop until the level limit stopped it.
  image::putFirstCluster(back, disk.clusterOf(loop));
  disk.addRecord(loop, back);
  ASSERT_EQ(scan(disk), 0);
  EXPECT_NE(findItem("Back"), NoItem);
  EXPECT_EQ(fake::boxes[0].text, "The structure of the directory is broken.");
  // A few nodes are enough here: HDD_LG, MEDIA, Loop and Back. A repeated descent would add one
  // for each level.
  EXPECT_LT(nodeStore.count, 10u);
}

// Each directory is read once, however many records name its cluster; a further record adds a node
// but no second read.
TEST_F(DirectoryScanTest, FolderNamedByMoreThanOneRecordIsReadOnce) {
  // Each folder holds the next as a child and names every later one as well: a walk
  // along every path would read the last folder 2^(n-2) times.
  const int count = 8;
  DiskImage disk(Series::Other);
  int media = disk.addFolder(DiskImage::Root, "MEDIA");
  std::vector<int> folders;
  for (int i = 0; i < count; ++i)
    folders.push_back(disk.addFolder(i == 0 ? media : folders.back(), "F" + std::to_string(i)));
  for (int i = 0; i < count; ++i) {
    // Starts at i + 2 because folder i + 1 is already there as the child. With eight folders this
    // adds 6 + 5 + 4 + 3 + 2 + 1 = 21 records; a walk along every path would read the last folder
    // 64 times.
    for (int j = i + 2; j < count; ++j) {
      Record again;
      image::putName(again, Series::Other, image::utf16("Again" + std::to_string(j)), u"");
      image::putKind(again, 0x30);
      image::putFirstCluster(again, disk.clusterOf(folders[j]));
      disk.addRecord(folders[i], again);
    }
  }
  ASSERT_EQ(scan(disk), 0);
  std::map<std::string, int> reads;
  for (const std::string& line : traceLines()) {
    // The trace line with its cluster and sector serves as the key, so a directory that is read
    // twice shows up as a count of two.
    if (line.rfind("Load Dir (claster ", 0) == 0) ++reads[line];
  }
  for (const auto& [line, times] : reads)
    EXPECT_EQ(times, 1) << line;
  EXPECT_EQ(reads.size(), count + 2u);  // the root, MEDIA and the folders
  EXPECT_NE(findItem("F" + std::to_string(count - 1)), NoItem);
  EXPECT_TRUE(shown(MsgDirectoryBroken));
  // HDD_LG, MEDIA, the eight folders and the 21 further records give 31 nodes at most.
  EXPECT_LT(nodeStore.count, 40u);
}

TEST_F(DirectoryScanTest, DiskLostInTheScanIsReportedOnceAndNotReadAgain) {
  DiskImage disk(Series::Other);
  int media = disk.addFolder(DiskImage::Root, "MEDIA");
  int outer = disk.addFolder(media, "Outer");
  disk.addFolder(outer, "Inner");
  disk.addFolder(media, "Later");
  // The image ends after the cluster of Outer: Inner and Later cannot be read.
  disk.setImageSize(uint64_t{disk.fs1ClusterSector(disk.clusterOf(outer) + 1)} * 512);
  ASSERT_EQ(scan(disk), 0);
  // Its record is in MEDIA, which was read before the disk was lost.
  EXPECT_NE(findItem("Later"), NoItem);
  std::vector<std::string> boxes = fake::boxTexts();
  ASSERT_EQ(boxes.size(), 3u);
  // Compared as a prefix, because the words of the system message differ between systems.
  EXPECT_EQ(boxes[0].rfind("Error at reading of cluster.\n\nThe system message:", 0), 0u);
  EXPECT_EQ(boxes[1], messageLines({97, 98}));
  EXPECT_EQ(boxes[2], messageLines({97, 98}));
  // Three after MEDIA is the cluster of Later. No trace of it means that the scan did not try the
  // lost disk again.
  EXPECT_FALSE(traced("Load Dir (claster " + std::to_string(disk.clusterOf(media) + 3) +
                      ", sector " +
                      std::to_string(disk.fs1ClusterSector(disk.clusterOf(media) + 3)) + ")"));
}

// A disk lost while MME.DB is read has been reported by that read: the scan's next
// read tells nothing more.
TEST_F(DirectoryScanTest, DiskLostWhileTheDatabaseIsReadIsReportedOnce) {
  DiskImage disk(Series::Other);
  disk.addFolder(DiskImage::Root, "MEDIA");
  mmedb::Database database;
  mmedb::Recording recording;
  recording.parts = {{mmedb::partName(2, "0000AAAA"), 1000, 60}};
  database.recordings = {recording};
  uint32_t first = mmedb::addTo(disk, database);
  // The image ends where the database's first cluster begins, so the directories can be read and
  // the database cannot.
  disk.setImageSize(uint64_t{disk.fs2ClusterSector(first)} * 512);
  settings.nameVariant = 0;  // the database is read
  // Losing the disk here fails the scan, whereas a disk lost among the subfolders still gives 0
  // and the part of the tree read so far.
  EXPECT_EQ(scan(disk), -1);
  std::vector<std::string> boxes = fake::boxTexts();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("Error at reading of cluster.\n\nThe system message:", 0), 0u);
}

TEST_F(DirectoryScanTest, SixtyFourLevelsAreTheLimit) {
  DiskImage disk(Series::Other);
  int folder = disk.addFolder(DiskImage::Root, "MEDIA");
  // MEDIA's entries are at depth 1; 64 nested folders reach depth 64.
  for (int depth = 1; depth <= 64; ++depth) {
    folder = disk.addFolder(folder, "L" + std::to_string(depth));
  }
  ASSERT_EQ(scan(disk), 0);
  EXPECT_NE(findItem("L63"), NoItem);
  // Depths 0 to 63 are the 64 levels. L64 would be at depth 64 and is refused, while everything
  // above it stays.
  EXPECT_EQ(node("L63").depth, 63);
  EXPECT_EQ(findItem("L64"), NoItem);
  EXPECT_EQ(fake::boxes[0].text,
            "The level of an enclosure of folders and files exceeds opportunities of the program.");
}

TEST_F(DirectoryScanTest, SixteenThousandNodesAreTheLimit) {
  image::Geometry geometry;
  geometry.fat1Sectors = 2;
  DiskImage disk(Series::Other, geometry);
  int media = disk.addFolder(DiskImage::Root, "MEDIA");
  int folders[4];
  for (int f = 0; f < 4; ++f)
    folders[f] = disk.addFolder(media, "F" + std::to_string(f));
  // HDD_LG, MEDIA, four folders and 15,994 files make 16,000 nodes; one more is refused.
  for (int i = 0; i < 15995; ++i) {
    // Spread over four folders, about 3999 files each, because a directory may not be longer than
    // one cluster. All in one folder would bring that error before the node limit.
    disk.addFile(folders[i % 4], "N" + std::to_string(i), "bin", 0);
  }
  ASSERT_EQ(scan(disk), 0);
  EXPECT_EQ(nodeStore.count, 16000u);
  EXPECT_TRUE(shown(MsgTooManyNodes));
  EXPECT_EQ(fake::countShown(messageText(MsgTooManyNodes)), 1);
}

TEST_F(DirectoryScanTest, RebuildReusesSlotsWithClearedFields) {
  DiskImage disk(Series::Other);
  int media = disk.addFolder(DiskImage::Root, "MEDIA");
  disk.addFile(media, "Clip", "avi", 10);
  ASSERT_EQ(scan(disk), 0);
  uint32_t count = nodeStore.count;
  // Fills the fields with values that a rebuild has to remove. As the same slots are used again, a
  // field that is not cleared would carry an old title or choice over to another file.
  for (uint32_t i = 0; i < count; ++i) {
    nodeStore.nodes[i].partNumber = 7;
    nodeStore.nodes[i].titleNode = 9;
    nodeStore.nodes[i].chosenParts = 3;
    nodeStore.nodes[i].chosenMark = 1;
  }
  ASSERT_EQ(rebuildTree(), 0);
  EXPECT_EQ(nodeStore.count, count);
  for (uint32_t i = 0; i < count; ++i) {
    EXPECT_EQ(nodeStore.nodes[i].partNumber, 0);
    EXPECT_EQ(nodeStore.nodes[i].titleNode, 0);
    EXPECT_EQ(nodeStore.nodes[i].chosenParts, 0);
    EXPECT_EQ(nodeStore.nodes[i].chosenMark, 0);
    // The empty value of this field is NoEntry, not zero.
    EXPECT_EQ(nodeStore.nodes[i].entryIndex, NoEntry);
  }
  EXPECT_EQ(treeNames().size(), count);
}

TEST_F(DirectoryScanTest, UnsortedOrderFollowsTheDisk) {
  DiskImage disk(Series::Other);
  int media = disk.addFolder(DiskImage::Root, "MEDIA");
  for (const char* name : {"b", "C", "a"})
    disk.addFile(media, name, "mp3", 10);
  settings.sortOrder = 1;
  ASSERT_EQ(scan(disk), 0);
  // MEDIA comes first because the scan adds it before the contents of the disk's folder; the files
  // follow in the order b, C, a of their records.
  std::vector<std::string> unsorted = {"HDD_LG", "  MEDIA", "  b.mp3", "  C.mp3", "  a.mp3"};
  EXPECT_EQ(treeNames(), unsorted);
  settings.sortOrder = 0;
  // A change of the sort order needs a rebuild but no new scan. Case is ignored: by plain byte
  // order C.mp3 would come before a.mp3.
  ASSERT_EQ(rebuildTree(), 0);
  std::vector<std::string> sorted = {"HDD_LG", "  a.mp3", "  b.mp3", "  C.mp3", "  MEDIA"};
  EXPECT_EQ(treeNames(), sorted);
}

TEST_F(DirectoryScanTest, EveryItemLeadsBackToItsNode) {
  ASSERT_EQ(scan(image::demoImage(Series::RH200)), 0);
  std::vector<std::string> names = treeNames();
  EXPECT_EQ(names.size(), nodeStore.count);
  for (uint32_t i = 0; i < nodeStore.count; ++i) {
    TreeItem item = findItem(nodeStore.nodes[i].name);
    ASSERT_NE(item, NoItem);
    // Names are compared, not node numbers, so two nodes that share a name do not fail the test.
    EXPECT_STREQ(nodeStore.nodes[nodeOfItem(item)].name, nodeStore.nodes[i].name);
  }
}

TEST_F(DirectoryScanTest, RefusedTreeQueryIsMessage33) {
  ASSERT_EQ(scan(DiskImage(Series::Other)), 0);
  failMemoryTreeAfter(0);
  // Callers have to check for -1 before they use the result as an index into the store.
  EXPECT_EQ(nodeOfItem(tree().root()), -1);
  EXPECT_EQ(fake::boxes.back().text, "Error at loading the information on an element of a tree.");
}

// Written by the view's functions, which cannot capture anything. The pointers are kept as they
// come, without a copy of the text, and are read after the scan has ended.
const char* gLines[5];
int gShown = 0;
int gClosed = 0;

TEST_F(DirectoryScanTest, PleaseWaitPanelShowsItsFiveLines) {
  // Static, so the pointer handed to setPleaseWaitView stays valid after the test body ends.
  static const PleaseWaitView view = {[](const char* const lines[5]) {
                                        ++gShown;
                                        for (int i = 0; i < 5; ++i)
                                          gLines[i] = lines[i];
                                      },
                                      [] { ++gClosed; }};
  setPleaseWaitView(&view);
  gShown = gClosed = 0;
  // No drive at all, so the scan fails; the panel must still open once and close once.
  attach(0);
  EXPECT_EQ(scanDisk(), -1);
  EXPECT_EQ(gShown, 1);
  EXPECT_EQ(gClosed, 1);
  EXPECT_STREQ(gLines[0], "There is a search of a hard disk from recorder LG,");
  // Compared letter by letter, including the two spaces the catalogue has before "folders".
  EXPECT_STREQ(gLines[2], "of a tree of  folders and files.");
  EXPECT_STREQ(gLines[4], "Please wait.");
}

// The cursor shows wait from before the panel opens to after it closes, for the scan
// that fails as for the one that succeeds, and around a rebuild.
std::vector<bool> gCursorAtPanel;

TEST_F(DirectoryScanTest, WaitCursorSpansTheScanAndTheRebuild) {
  static const PleaseWaitView view = {
      [](const char* const*) { gCursorAtPanel.push_back(fake::mainWindow.waitCursor.back()); },
      [] { gCursorAtPanel.push_back(fake::mainWindow.waitCursor.back()); }};
  setPleaseWaitView(&view);
  setMainWindowView(fake::mainWindowView());
  gCursorAtPanel.clear();
  attach(0);
  EXPECT_EQ(scanDisk(), -1);
  // The list holds each change of the cursor in order: on once, off once, also when the scan
  // fails.
  EXPECT_EQ(fake::mainWindow.waitCursor, (std::vector<bool>{true, false}));
  // The cursor as seen when the panel opens and again when it closes; it is on both times, so it
  // is switched off after the closing.
  EXPECT_EQ(gCursorAtPanel, (std::vector<bool>{true, true}));

  fake::mainWindow.waitCursor.clear();
  DiskImage disk(Series::Other);
  disk.addFile(DiskImage::Root, "0000A", "str", 1000);
  ASSERT_EQ(scan(disk), 0);
  EXPECT_EQ(fake::mainWindow.waitCursor, (std::vector<bool>{true, false}));
  fake::mainWindow.waitCursor.clear();
  ASSERT_EQ(rebuildTree(), 0);
  EXPECT_EQ(fake::mainWindow.waitCursor, (std::vector<bool>{true, false}));
  setMainWindowView(nullptr);
}

// 511 clusters are 255.5 MiB, shown as 0.25; 101 used are 50.5 MiB, shown as 0.05; the 410 free
// are 205 MiB, shown as 0.20. The shares are 101 / 511 = 19.8% and 410 / 511 = 80.2%. Each figure
// is rounded by itself.
TEST_F(DirectoryScanTest, CapacityLineAfterTheScan) {
  setMainWindowView(fake::mainWindowView());
  DiskImage disk(Series::Other);  // 512 clusters
  int media = disk.addFolder(DiskImage::Root, "MEDIA");
  disk.addFile(media, "Big", "bin", 100 * 524288, {}, 0, image::Content::Sparse);
  ASSERT_EQ(scan(disk), 0);
  setMainWindowView(nullptr);
  // 511 clusters of 512 KiB; 101 used (MEDIA and the file).
  EXPECT_EQ(fake::mainWindow.capacity,
            "Capacity:   0.25 Gb     Used space:   0.05 Gb (19.8%)     Free space:   0.20 Gb "
            "(80.2%)");
}

// Case does not matter in an extension, and an unknown, empty or null one gives the text icon. A
// folder ignores its extension. The two error kinds change the icon of a video file; a jpg with a
// broken chain keeps its own.
TEST(AddNode, IconsByKindAndExtension) {
  struct Case {
    uint16_t kind;
    const char* extension;
    int icon;
  } const cases[] = {
      {KindFolder, "jpg", IconFolder},
      {KindFile, "STR", IconVro},
      {KindFile, "vro", IconVro},
      {KindFile, "", IconText},
      {KindFile, nullptr, IconText},
      {KindFile, "Mp3", IconMp3},
      {KindFile, "avi", IconFilm},
      {KindFile, "jpg", IconJpg},
      {KindFile, "txt", IconText},
      {KindChainError, "vro", IconChainError},
      {KindSizeMismatch, "str", IconSizeMismatch},
      {KindChainError, "jpg", IconJpg},
  };
  // This test uses no fixture, so it sets up the system layer itself.
  initSystem();
  for (const Case& c : cases) {
    EXPECT_EQ(nodeIcon(c.kind, c.extension), c.icon)
        << c.kind << " " << (c.extension ? c.extension : "null");
  }
}

}  // namespace
