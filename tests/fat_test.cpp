// Loading the two allocation tables, and the search for FAT 2.
#include <gtest/gtest.h>

#include "base/messages.h"
#include "base/progress.h"
#include "catalogue/recording_db.h"
#include "disk/fat.h"
#include "disk/recorder_disk.h"
#include "platform/system.h"
#include "settings/settings.h"
#include "tests/support/engine_test.h"
#include "tests/support/mmedb_builder.h"

namespace {

std::vector<uint8_t> le32(uint32_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

class FatTest : public EngineTest {
 protected:
  // Finds the disk of drive 0; FAT 2 lies gap sectors after FAT 1 and the hint says
  // hintDistance (from FAT 1's start).
  void open(image::DiskImage& disk) {
    saveDrive(0, disk);
    attach(1);
    ASSERT_EQ(findRecorderDisk(), 0);
    fake::boxes.clear();
  }

  static image::DiskImage diskWithGaps(uint32_t before, uint32_t after) {
    image::Geometry geometry;
    geometry.gapBeforeFat2 = before;
    geometry.gapAfterFat2 = after;
    return image::DiskImage(image::Series::Other, geometry);
  }

  static std::string loadLine(int table, uint32_t sector, uint32_t sectors) {
    return "Load FAT " + std::to_string(table) + " (sector " + std::to_string(sector) +
           ", size (sectors) " + std::to_string(sectors) + ")";
  }
};

TEST_F(FatTest, BothTablesLoadAtTheirPlaces) {
  image::DiskImage disk = diskWithGaps(0, 0);
  uint32_t first = disk.addFile(image::DiskImage::Root, "0000A", "str", 3 * 524288);
  disk.setFat1(1, 77);
  disk.setFat2(5, 0x0FFFFFFF);
  open(disk);
  ASSERT_EQ(loadFat1(), 0);
  ASSERT_EQ(loadFat2(), 0);
  EXPECT_EQ(recorderDisk.rootNext, 77u);
  EXPECT_EQ(fatEntry(recorderDisk.fat1, first), first + 1);
  EXPECT_EQ(fatEntry(recorderDisk.fat1, first + 2), FatEndOfChain);
  EXPECT_EQ(recorderDisk.fat1.count, disk.fs1ClusterCount());
  uint32_t entry = 0;
  EXPECT_EQ(readFat2Entry(5, &entry), 0);
  EXPECT_EQ(entry, FatEndOfChain);
  EXPECT_EQ(recorderDisk.fat2Found, disk.fat2Start());
  EXPECT_TRUE(traced(loadLine(1, disk.fat1Start(), 4)));
  EXPECT_TRUE(traced(loadLine(2, disk.fat2Start(), 1)));
  EXPECT_TRUE(fake::boxes.empty());
  EXPECT_EQ(fake::progress.opened, 0);
}

TEST_F(FatTest, StandardFat32MediaEntryIsRefused) {
  image::DiskImage disk;
  disk.setFat1(0, 0x0FFFFFF8);
  open(disk);
  EXPECT_EQ(loadFat1(), -1);
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(fake::boxes[0].text, "Unexpected beginning FAT.");
  EXPECT_EQ(recorderDisk.fat1.bytes, nullptr);
}

TEST_F(FatTest, HintWhereTheDiskEndsInsideTheTableStartsTheSearch) {
  image::Geometry geometry;
  geometry.fat2Sectors = 4;
  geometry.gapAfterFat2 = 10;
  image::DiskImage disk(image::Series::Other, geometry);
  // The disk ends where FS1's data would begin; a table at the hint would run past it.
  disk.fat2HintDistance = disk.fs1DataStart() - 2 - disk.fat1Start();
  disk.setImageSize(uint64_t{disk.fs1DataStart()} * 512);
  open(disk);
  ASSERT_EQ(loadFat2(), 0);
  EXPECT_EQ(recorderDisk.fat2Found, disk.fat2Start());
  EXPECT_NE(recorderDisk.device, NoHandle);
  EXPECT_TRUE(fake::boxes.empty());
}

TEST_F(FatTest, HintAtTheFirstSectorAfterFat1IsTried) {
  image::DiskImage disk = diskWithGaps(0, 40);
  open(disk);
  ASSERT_EQ(loadFat2(), 0);
  EXPECT_FALSE(traced("Not found FAT2 in sector " + std::to_string(disk.fat2Start())));
  EXPECT_EQ(recorderDisk.fat2Found, disk.fat2Start());
}

// Reads of the drive and the bytes they gave, counted.
int gReads = 0;
uint64_t gBytesRead = 0;
int (*gRealRead)(OsHandle, void*, uint32_t, uint32_t*) = nullptr;
int countedRead(OsHandle file, void* buffer, uint32_t size, uint32_t* done) {
  ++gReads;
  int result = gRealRead(file, buffer, size, done);
  gBytesRead += *done;
  return result;
}

// Whatever size sector 64 declares for FAT 2, only the entries MME.DB's chain needs are
// read: a table declared 4,000,000 sectors (2 GB) costs a few sectors.
TEST_F(FatTest, Fat2IsReadOnlyAsFarAsTheDatabaseChainNeeds) {
  image::Geometry geometry;
  geometry.fat2Sectors = 4000000;
  image::DiskImage disk(image::Series::Other, geometry);
  mmedb::Database database;
  mmedb::Recording recording;
  recording.parts = {{mmedb::partName(2, "0000AAAA"), 1000, 60}};
  database.recordings = {recording};
  mmedb::addTo(disk, database);
  open(disk);
  settings.nameVariant = 0;
  gRealRead = sys.readFile;
  sys.readFile = countedRead;
  gBytesRead = 0;
  ASSERT_EQ(loadFat1(), 0);
  uint64_t fat1Bytes = gBytesRead;
  ASSERT_EQ(loadFat2(), 0);
  ASSERT_EQ(loadRecordingDatabase(), 0);
  EXPECT_EQ(recordingTable.count, 1u);
  EXPECT_EQ(recorderDisk.fat2.count, 4000000u * 128);
  // FAT 1, the two sectors that show FAT 2 is there (its end and its start), the FS2
  // root, the database's cluster.
  EXPECT_LT(gBytesRead - fat1Bytes, 4u * 4096);
  EXPECT_TRUE(fake::boxes.empty());
  releaseRecordingDatabase();
}

TEST_F(FatTest, HintEqualToTheDataStartIsTried) {
  image::DiskImage disk = diskWithGaps(5, 5);
  disk.fat2HintDistance = disk.fs1DataStart() - disk.fat1Start();
  // The data area begins like a FAT 2 here, so a read at the hint finds it.
  std::vector<uint8_t> head = le32(0x00FFFFF8);
  std::vector<uint8_t> zero = le32(0);
  head.insert(head.end(), zero.begin(), zero.end());
  disk.patch(uint64_t{disk.fs1DataStart()} * 512, head);
  open(disk);
  ASSERT_EQ(loadFat2(), 0);
  EXPECT_EQ(recorderDisk.fat2Found, disk.fs1DataStart());
  EXPECT_EQ(fake::progress.opened, 0);
}

TEST_F(FatTest, HintBelowTheEndOfFat1GoesStraightToTheSearch) {
  image::DiskImage disk = diskWithGaps(7, 3);
  disk.fat2HintDistance = disk.geometry().fat1Sectors - 1;
  open(disk);
  ASSERT_EQ(loadFat2(), 0);
  uint32_t hint = disk.fat1Start() + disk.geometry().fat1Sectors - 1;
  EXPECT_TRUE(traced("Not found FAT2 in sector " + std::to_string(hint)));
  EXPECT_TRUE(traced(loadLine(2, disk.fat2Start(), 1)));
  EXPECT_EQ(recorderDisk.fat2Found, disk.fat2Start());
  EXPECT_EQ(fake::progress.opened, 1);
  EXPECT_EQ(fake::progress.closed, 1);
  EXPECT_EQ(fake::progress.shown().file.text, "Reading of the service information");
  EXPECT_EQ(fake::progress.pumps, 8);  // the sectors up to and including the match
  EXPECT_TRUE(fake::boxes.empty());
}

TEST_F(FatTest, WrongTableAtTheHintStartsTheSearch) {
  image::DiskImage disk = diskWithGaps(12, 0);
  disk.fat2HintDistance = disk.geometry().fat1Sectors;  // the gap, all zeros
  open(disk);
  ASSERT_EQ(loadFat2(), 0);
  EXPECT_TRUE(traced("Not found FAT2 in sector " +
                     std::to_string(disk.fat1Start() + disk.geometry().fat1Sectors)));
  EXPECT_EQ(recorderDisk.fat2Found, disk.fat2Start());
}

TEST_F(FatTest, NoFat2AnywhereLosesOnlyTheTable) {
  image::DiskImage disk = diskWithGaps(3, 3);
  disk.writeFat2(false);
  open(disk);
  ASSERT_EQ(loadFat1(), 0);
  EXPECT_EQ(loadFat2(), -1);
  EXPECT_TRUE(fake::boxes.empty());
  EXPECT_TRUE(traced("Not found FAT2 in sector " + std::to_string(disk.fat2Start())));
  EXPECT_EQ(recorderDisk.fat2.loaded, false);
  EXPECT_NE(recorderDisk.fat1.bytes, nullptr);
  EXPECT_NE(recorderDisk.device, NoHandle);
}

TEST_F(FatTest, AbortedSearchEndsLikeAFailedOne) {
  image::DiskImage disk = diskWithGaps(20, 0);
  disk.fat2HintDistance = 0;
  fake::progress.abortAtPump = 3;
  open(disk);
  EXPECT_EQ(loadFat2(), -1);
  EXPECT_TRUE(fake::boxes.empty());
  EXPECT_EQ(fake::progress.pumps, 4);
  EXPECT_GE(fake::progress.closed, 1);
  EXPECT_FALSE(progressOpen());
  EXPECT_EQ(recorderDisk.fat2.loaded, false);
}

TEST_F(FatTest, SearchEndsWhereTheDiskEndsAndReadsManySectorsAtATime) {
  image::DiskImage disk = diskWithGaps(0, 0);
  disk.writeFat2(false);
  disk.fat2HintDistance = 0;
  // FS1's data area is said to begin far beyond the disk's end.
  disk.patch(63 * 512 + 52, le32(2000000));
  disk.setImageSize(20000 * 512);
  open(disk);
  gReads = 0;
  gRealRead = sys.readFile;
  sys.readFile = countedRead;
  EXPECT_EQ(loadFat2(), -1);
  EXPECT_TRUE(fake::boxes.empty());
  EXPECT_NE(recorderDisk.device, NoHandle);
  EXPECT_LT(gReads, 20000 / 128 + 100);
  // Every sector the disk holds was a candidate.
  EXPECT_EQ(fake::progress.pumps, 20000 - static_cast<int>(disk.fat1Start()) - 4);
}

TEST_F(FatTest, TableDirectlyBeforeTheDataAreaIsFound) {
  image::DiskImage disk = diskWithGaps(6, 0);
  disk.fat2HintDistance = 0;
  open(disk);
  ASSERT_EQ(loadFat2(), 0);
  EXPECT_EQ(recorderDisk.fat2Found, disk.fat2Start());
  EXPECT_EQ(recorderDisk.fat2Found + 1, recorderDisk.fs1DataStart);
}

TEST_F(FatTest, SearchWithoutRoomForATableFindsNothing) {
  image::DiskImage disk = diskWithGaps(0, 0);
  disk.fat2HintDistance = 1000000;
  // FS1's data area starts right after FAT 1: no place is left for FAT 2.
  disk.patch(63 * 512 + 52, le32(disk.geometry().fat1Sectors));
  open(disk);
  EXPECT_EQ(loadFat2(), -1);
  EXPECT_EQ(fake::progress.pumps, 0);
  EXPECT_TRUE(fake::boxes.empty());
}

}  // namespace
