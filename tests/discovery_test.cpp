// Finding the recorder disk among the drives and deriving its geometry.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "base/messages.h"
#include "disk/recorder_disk.h"
#include "platform/system.h"
#include "tests/support/engine_test.h"

namespace {

// Drives are image files written by saveDrive or savePlainDrive, and attach tells how many of them
// findRecorderDisk may search. The tests then compare recorderDisk with the geometry of the image
// it came from, and read the trace lines and message boxes to tell how a search ended. Failures
// are provoked by changing an image before it is saved or by replacing functions in sys. The later
// tests go on to cluster reads through the disk found, and to narrowName, which needs initSystem
// but no disk.
class DiscoveryTest : public EngineTest {
 protected:
  static std::string drivePath(int index) {
    char path[1024];
    // EXPECT rather than ASSERT, because an ASSERT returns without a value and would not compile
    // in a function that returns a string.
    EXPECT_EQ(sys.drivePath(index, path, sizeof path), 0);
    return path;
  }
};

TEST_F(DiscoveryTest, RecorderOnDriveOneAfterThePcDisk) {
  image::DiskImage disk;
  savePlainDrive(0);
  saveDrive(1, disk);
  attach(2);
  ASSERT_EQ(findRecorderDisk(), 0);
  // The expected numbers come from the image builder, so the geometry derived from the boot
  // sectors is checked against the one the image was laid out with.
  const RecorderDisk& found = recorderDisk;
  EXPECT_EQ(found.drive, 1);
  EXPECT_EQ(found.fat1Start, disk.fat1Start());
  EXPECT_EQ(found.fat1Sectors, disk.geometry().fat1Sectors);
  EXPECT_EQ(found.fs1DataStart, disk.fs1DataStart());
  EXPECT_EQ(found.fs1ClusterCount, disk.fs1ClusterCount());
  EXPECT_EQ(found.fat2Start, disk.fat2Start());
  EXPECT_EQ(found.fat2Sectors, disk.geometry().fat2Sectors);
  EXPECT_EQ(found.fs2DataStart, disk.fs2DataStart());
  EXPECT_EQ(found.fs2ClusterCount, disk.fs2ClusterCount());
  EXPECT_TRUE(fake::boxes.empty());

  std::vector<std::string> lines = traceLines();
  // Stops here when the trace is too short, since the lines below index up to lines[5].
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "Find HDD from LG");
  EXPECT_EQ(lines[1], drivePath(0));
  EXPECT_EQ(lines[2], "No HDD from LG");
  EXPECT_EQ(lines[3], drivePath(1));
  EXPECT_EQ(lines[4], "HDD from LG found");
  EXPECT_EQ(lines[5], "Sector 63");
  // The remaining sectors are looked up by caption alone, so neither their order nor the lines
  // between them are fixed by this test.
  for (const char* caption :
       {"Sector 64", "Sector 0", "Sector 67", "Sector 68", "Sector 70", "Sector 71"}) {
    EXPECT_TRUE(traced(caption)) << caption;
  }
}

// Both drives hold a recorder disk, so only the order of the search decides. The path of drive 1
// missing from the trace shows that the search stopped at drive 0.
TEST_F(DiscoveryTest, LaterDrivesAreNotOpenedOnceTheRecorderIsFound) {
  saveDrive(0, image::DiskImage());
  saveDrive(1, image::DiskImage());
  attach(2);
  ASSERT_EQ(findRecorderDisk(), 0);
  EXPECT_EQ(recorderDisk.drive, 0);
  EXPECT_FALSE(traced(drivePath(1)));
}

// The code that notReadyError reports and notReadyCode recognises. Both read the same variable, so
// the failed read counts as a missing medium whatever number the platform uses.
uint32_t gNotReady = 0;
// Fails in both ways a caller could check: a result other than 0 and no bytes read.
int notReadyRead(OsHandle, void*, uint32_t, uint32_t* done) {
  *done = 0;
  return -1;
}
uint32_t notReadyError() {
  return gNotReady;
}
bool notReadyCode(uint32_t code) {
  return code == gNotReady;
}

TEST_F(DiscoveryTest, DriveWithoutAMediumOnlyLeavesATraceLine) {
  savePlainDrive(0);
  attach(1);
  gNotReady = 21;
  sys.readFile = notReadyRead;
  sys.lastError = notReadyError;
  sys.isNotReady = notReadyCode;
  EXPECT_EQ(findRecorderDisk(), -1);
  EXPECT_TRUE(traced("The device is not ready. "));
  // One box only: the failed read itself shows none, and the box is the final result of the whole
  // search.
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(fake::boxes[0].text, "Hard disk from recorder LG not found.");
}

TEST_F(DiscoveryTest, UnreadableSectorZeroShowsTheSystemError) {
  // Truncates the drive's file to nothing, so it can still be opened but even sector 0 has no
  // bytes to give.
  std::ofstream(testDrivePath(0), std::ios::binary | std::ios::trunc).close();
  attach(1);
  EXPECT_EQ(findRecorderDisk(), -1);
  ASSERT_EQ(fake::boxes.size(), 2u);
  // With a start position of 0, rfind can match only at the very beginning, so this tests a
  // prefix. The system's own text after it varies and is left out.
  EXPECT_EQ(fake::boxes[0].text.rfind("Error at reading of sector.\n\nThe system message:\n", 0),
            0u);
  EXPECT_EQ(fake::boxes[1].text, "Hard disk from recorder LG not found.");
}

// One wrong text in a boot sector. An empty oem or label leaves that field as the image builder
// set it, so each case differs from a valid disk in a single field.
struct BootFault {
  const char* what;
  bool inSector64;
  std::string oem;
  std::string label;
};

class BootTextTest : public DiscoveryTest, public ::testing::WithParamInterface<BootFault> {};

TEST_P(BootTextTest, SectorWithOtherTextsIsNotTaken) {
  image::DiskImage disk;
  // A reference, so the change lands in the disk itself; it has to be made before saveDrive writes
  // the image out.
  image::BootFields& fields = GetParam().inSector64 ? disk.boot64 : disk.boot63;
  if (!GetParam().oem.empty()) fields.oem = GetParam().oem;
  if (!GetParam().label.empty()) fields.labelAndType = GetParam().label;
  saveDrive(0, disk);
  attach(1);
  EXPECT_EQ(findRecorderDisk(), -1);
  // A mismatch in sector 63 leaves the "No HDD from LG" line, one in sector 64 does not, so the
  // expected value is the negation of inSector64.
  EXPECT_EQ(traced("No HDD from LG"), !GetParam().inSector64);
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(fake::boxes[0].text, "Hard disk from recorder LG not found.");
}

// The cases show that texts are compared exactly: lower case is refused, and so is an X in the
// last of the 19 bytes of label and type, where a blank belongs. The names become part of the test
// names, so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Texts, BootTextTest,
                         ::testing::Values(BootFault{"oem63", false, "LGEINC X", ""},
                                           BootFault{"oemcase63", false, "lgeinc  ", ""},
                                           BootFault{"label63", false, "", "VOLUMELABE FAT16   "},
                                           BootFault{"blanks63", false, "", "VOLUMELABE FAT32  X"},
                                           BootFault{"oem64", true, "LGEINC_ ", ""},
                                           BootFault{"label64", true, "", "NO NAME    FAT32   "}),
                         [](const ::testing::TestParamInfo<BootFault>& info) {
                           return std::string(info.param.what);
                         });

// Unlike an unreadable sector 64, a readable one with another oem text does not end the search:
// drive 1 is still tried and taken.
TEST_F(DiscoveryTest, SectorSixtyFourThatIsNotTheRecordersIsSkippedSilently) {
  image::DiskImage odd;
  odd.boot64.oem = "MSDOS5.0";
  saveDrive(0, odd);
  saveDrive(1, image::DiskImage());
  attach(2);
  ASSERT_EQ(findRecorderDisk(), 0);
  EXPECT_EQ(recorderDisk.drive, 1);
  EXPECT_TRUE(fake::boxes.empty());
}

TEST_F(DiscoveryTest, UnexpectedServiceValuesAreReportedOncePerSector) {
  image::DiskImage disk;
  // Two odd values in sector 63 and one in sector 64 give two messages, not three, because the
  // report is made per sector. The disk is accepted all the same.
  disk.boot63.sectorsPerCluster = 512;
  disk.boot63.media = 0xF0;
  disk.boot64.tableCount = 2;
  saveDrive(0, disk);
  attach(1);
  ASSERT_EQ(findRecorderDisk(), 0);
  EXPECT_EQ(fake::countShown(messageText(MsgServiceInfoUnknown)), 2);
  EXPECT_EQ(fake::boxes.size(), 2u);
  EXPECT_EQ(recorderDisk.fat1Start, disk.fat1Start());
}

TEST_F(DiscoveryTest, NoRecorderAnywhereShowsOnlyMessage20) {
  savePlainDrive(0);
  savePlainDrive(1);
  attach(2);
  EXPECT_EQ(findRecorderDisk(), -1);
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(fake::boxes[0].text, "Hard disk from recorder LG not found.");
  // A search without success must leave recorderDisk in its state without a disk, not half filled
  // from the drives it looked at.
  EXPECT_EQ(recorderDisk.device, NoHandle);
  EXPECT_EQ(recorderDisk.fs1ClusterCount, NoDiskClusterCount);
}

TEST_F(DiscoveryTest, UnreadableSectorSixtyFourEndsDiscoveryWithoutMessage20) {
  image::DiskImage disk;
  // 64 * 512 bytes hold sectors 0 to 63, so sector 64 is the first one missing.
  disk.setImageSize(64 * 512);
  saveDrive(0, disk);
  saveDrive(1, image::DiskImage());
  attach(2);
  EXPECT_EQ(findRecorderDisk(), -1);
  // Drive 1 holds a good recorder disk, yet the search ends at drive 0 with the read error as its
  // one box.
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(fake::boxes[0].text.rfind("Error at reading of sector.", 0), 0u);
  EXPECT_FALSE(traced(drivePath(1)));
}

// Reads of one sector fail; every other read goes through.
uint64_t gPosition = 0;
// A sector number, while gPosition counts bytes; readFailingAt multiplies by 512 before comparing.
uint64_t gFailingSector = 0;
// The functions that the replacements below pass on to. A test must store them from sys before it
// installs a replacement, or the replacement would call a null pointer or itself.
int (*gRealSeek)(OsHandle, uint64_t) = nullptr;
int (*gRealRead)(OsHandle, void*, uint32_t, uint32_t*) = nullptr;
// A read is not told its offset, so the last seek is remembered here for readFailingAt.
int seekRemembered(OsHandle file, uint64_t offset) {
  gPosition = offset;
  return gRealSeek(file, offset);
}
// Fails a read that starts exactly at the chosen sector: for sector 70, at byte 35840. A longer
// read that began earlier and ran across it would go through.
int readFailingAt(OsHandle file, void* buffer, uint32_t size, uint32_t* done) {
  uint64_t at = gPosition;
  gPosition += size;
  if (at == gFailingSector * 512) {
    *done = 0;
    return -1;
  }
  return gRealRead(file, buffer, size, done);
}

TEST_F(DiscoveryTest, FailedTraceReadLosesTheDisk) {
  saveDrive(0, image::DiskImage());
  attach(1);
  gRealSeek = sys.seekFile;
  gRealRead = sys.readFile;
  gFailingSector = 70;
  sys.seekFile = seekRemembered;
  sys.readFile = readFailingAt;
  EXPECT_EQ(findRecorderDisk(), -1);
  ASSERT_EQ(fake::boxes.size(), 2u);
  EXPECT_EQ(fake::boxes[0].text.rfind("Error at reading of sector.", 0), 0u);
  EXPECT_EQ(fake::boxes[1].text, "Hard disk from recorder LG not found.");
  // The caption of a sector is traced only once its read succeeded, so 68 is there and 70 is not.
  EXPECT_TRUE(traced("Sector 68"));
  EXPECT_FALSE(traced("Sector 70"));
}

// The four bytes of a number, lowest first, as the boot sector stores it: 32769 is 0x8001 and
// gives 01 80 00 00.
std::vector<uint8_t> le32(uint32_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

// Each case spoils one property of an otherwise valid disk, either in the boot sector's bytes or
// by cutting the image short. All must end as if no recorder were there, without a read error box.
TEST_F(DiscoveryTest, TablesTheDiskCannotHoldMakeNoRecorderDisk) {
  struct Case {
    const char* what;
    void (*change)(image::DiskImage& disk);
  } const cases[] = {
      {"FAT 1 of 4,000,000 sectors",
       [](image::DiskImage& disk) { disk.patch(63 * 512 + 36, le32(4000000)); }},
      {"FAT 1 of 32,769 sectors",
       [](image::DiskImage& disk) { disk.patch(63 * 512 + 36, le32(32769)); }},
      {"FAT 1 of no sector", [](image::DiskImage& disk) { disk.patch(63 * 512 + 36, le32(0)); }},
      {"FAT 2 of 4,000,000 sectors",
       [](image::DiskImage& disk) { disk.patch(64 * 512 + 36, le32(4000000)); }},
      {"FAT 2 of no sector", [](image::DiskImage& disk) { disk.patch(64 * 512 + 36, le32(0)); }},
      {"FAT 1 running into FS1's data",
       [](image::DiskImage& disk) { disk.patch(63 * 512 + 52, le32(2)); }},
      {"FS1's data beyond what sector numbers reach",
       [](image::DiskImage& disk) { disk.patch(63 * 512 + 52, le32(0xFFFFFFF0u)); }},
      {"the disk ends inside FAT 1",
       [](image::DiskImage& disk) { disk.setImageSize((uint64_t{disk.fat1Start()} + 2) * 512); }},
      {"the disk ends before FAT 2 could end",
       [](image::DiskImage& disk) { disk.setImageSize(uint64_t{disk.fat2Start()} * 512); }},
  };
  // Boxes are cleared and the disk is built anew in each round, so neither messages nor changes of
  // one case reach the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake::clear();
    image::DiskImage disk;
    c.change(disk);
    saveDrive(0, disk);
    attach(1);
    EXPECT_EQ(findRecorderDisk(), -1);
    EXPECT_EQ(fake::boxTexts(), std::vector<std::string>{"Hard disk from recorder LG not found."});
    EXPECT_EQ(recorderDisk.device, NoHandle);
  }
  // The largest FAT 1 that sector numbers can use is still a recorder's.
  image::Geometry geometry;
  // 32768 sectors of 128 four-byte entries describe 4,194,304 clusters; at 1024 sectors each that
  // is 2^32 sectors, all that a 32-bit sector number can tell apart. One FAT sector more is
  // refused above.
  geometry.fat1Sectors = 32768;
  saveDrive(0, image::DiskImage(image::Series::Other, geometry));
  EXPECT_EQ(findRecorderDisk(), 0);
}

TEST_F(DiscoveryTest, DriveIsOpenedForReadingOnly) {
  saveDrive(0, image::DiskImage());
  attach(1);
  OsHandle drive = sys.openDrive(drivePath(0).c_str());
  ASSERT_NE(drive, NoHandle);
  uint8_t sector[512];
  uint32_t done = 0;
  ASSERT_EQ(sys.readFile(drive, sector, sizeof sector, &done), 0);
  // The read moved the position on by one sector; without going back, the write would aim at
  // sector 1 instead of the bytes just read.
  ASSERT_EQ(sys.seekFile(drive, 0), 0);
  // Writing back what is there would change nothing; the handle refuses it all the same.
  done = 0;
  int written = sys.writeFile(drive, sector, sizeof sector, &done);
  // A refusal may show as an error result or as no bytes written; either is accepted.
  EXPECT_TRUE(written != 0 || done == 0);
  sys.closeHandle(drive);
}

TEST_F(DiscoveryTest, ClustersBeyondFourGibibytesAreRead) {
  image::Geometry geometry;
  geometry.gapAfterFat2 = 9u << 20;  // FS1's data begins at 4.5 GiB
  image::DiskImage disk(image::Series::Other, geometry);
  uint32_t cluster = disk.addFile(image::DiskImage::Root, "0000FILM", "str", 524288, {}, 77);
  saveDrive(0, disk);
  attach(1);
  ASSERT_EQ(findRecorderDisk(), 0);
  // Makes sure the cluster really lies above 4 GiB. A byte offset kept in 32 bits would wrap round
  // and read other data, which the pattern check below would notice.
  ASSERT_GT(uint64_t{disk.fs1ClusterSector(cluster)} * 512, uint64_t{1} << 32);
  std::vector<uint8_t> buffer(LargeClusterSize);
  ASSERT_EQ(readLargeCluster(disk.fs1ClusterSector(cluster), buffer.data()), 0);
  // The first byte, one inside and the last byte of the cluster; the file of 524288 bytes fills it
  // exactly.
  for (size_t offset : {size_t{0}, size_t{4095}, size_t{524287}}) {
    EXPECT_EQ(buffer[offset], image::patternByte(77, offset)) << offset;
  }
}

// The handles every seek and read was given.
std::vector<OsHandle> gHandles;
int seekRecorded(OsHandle file, uint64_t offset) {
  gHandles.push_back(file);
  return gRealSeek(file, offset);
}
int readRecorded(OsHandle file, void* buffer, uint32_t size, uint32_t* done) {
  gHandles.push_back(file);
  return gRealRead(file, buffer, size, done);
}

TEST_F(DiscoveryTest, ClusterReadPastTheEndClosesTheDevice) {
  saveDrive(0, image::DiskImage());
  attach(1);
  ASSERT_EQ(findRecorderDisk(), 0);
  std::vector<uint8_t> buffer(LargeClusterSize);
  // Sector 0xF0000000 lies nearly 1.9 TiB into the disk, far past the end of the image.
  EXPECT_EQ(readLargeCluster(0xF0000000u, buffer.data()), -1);
  EXPECT_EQ(recorderDisk.device, NoHandle);
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(fake::boxes[0].text.rfind("Error at reading of cluster.", 0), 0u);

  // Later reads touch no handle: each fails with its own message, without a system text.
  gRealSeek = sys.seekFile;
  gRealRead = sys.readFile;
  sys.seekFile = seekRecorded;
  sys.readFile = readRecorded;
  fake::boxes.clear();
  uint8_t sector[512];
  EXPECT_EQ(readLargeCluster(100, buffer.data()), -1);
  EXPECT_EQ(readSmallCluster(100, buffer.data()), -1);
  EXPECT_EQ(readSector(sector), -1);
  EXPECT_EQ(seekDisk(0), -1);
  EXPECT_TRUE(gHandles.empty());
  // Compares the whole list, so the order of the four calls above and the exact texts both matter.
  EXPECT_EQ(fake::boxTexts(),
            (std::vector<std::string>{"Error at reading of cluster.",
                                      "Error at reading of cluster.", "Error at reading of sector.",
                                      "Error at positioning on a hard disk LG."}));
}

TEST(NarrowName, StoredUnitsBecomeTheNarrowName) {
  initSystem();
  // Each unit is stored with its high byte first. narrowName swaps the bytes in the caller's
  // buffer, so the same buffer cannot be passed a second time.
  uint8_t units[8] = {0x00, 'N', 0x00, 'e', 0x00, 'w', 0x00, 's'};
  char out[narrowNameSize(4)];
  narrowName(units, 4, out);
  EXPECT_STREQ(out, "News");
  EXPECT_EQ(units[0], 'N');  // swapped in place
}

TEST(NarrowName, StopsAtTheFirstNulUnit) {
  initSystem();
  // The 'x' after the zero unit must not reach the output, although the count of 4 includes it.
  uint8_t units[8] = {0x00, 'D', 0x00, 'B', 0x00, 0x00, 0x00, 'x'};
  char out[narrowNameSize(4)];
  narrowName(units, 4, out);
  EXPECT_STREQ(out, "DB");
}

TEST(NarrowName, KeepsAtMostCountCharacters) {
  initSystem();
  // Cyrillic letters take two bytes each in UTF-8; the name keeps all four of them.
  uint8_t units[8] = {0x04, 0x1A, 0x04, 0x38, 0x04, 0x3D, 0x04, 0x3E};
  // Four letters of two bytes and the closing NUL need 9 bytes, so narrowNameSize must allow for
  // bytes, not just characters.
  char out[narrowNameSize(4)];
  narrowName(units, 4, out);
  EXPECT_STREQ(out, "Кино");
}

}  // namespace
