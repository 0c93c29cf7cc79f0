// The identity of a recorder disk: its size, boot sectors and the drive's serial
// number, read again after the device was closed, and told apart from another disk's.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "disk/disk_identity.h"
#include "disk/recorder_disk.h"
#include "tests/support/engine_test.h"

namespace {

// The serial number the drive tells, where a test gives one.
std::string gSerial;
int testSerial(OsHandle, char* out, size_t size) {
  if (gSerial.empty() || gSerial.size() + 1 > size) return -1;
  memcpy(out, gSerial.c_str(), gSerial.size() + 1);
  return 0;
}

class DiskIdentityTest : public EngineTest {
 protected:
  static DiskIdentity identityOf(const image::DiskImage& disk) {
    saveDrive(0, disk);
    attach(1);
    EXPECT_EQ(findRecorderDisk(), 0);
    DiskIdentity identity;
    EXPECT_EQ(readDiskIdentity(&identity), 0);
    return identity;
  }

  static uint64_t imageSize(int drive) {
    std::ifstream file(testDrivePath(drive), std::ios::binary | std::ios::ate);
    return static_cast<uint64_t>(file.tellg());
  }

  static std::vector<char> imageBytes(int drive, uint64_t offset, size_t count) {
    std::ifstream file(testDrivePath(drive), std::ios::binary);
    file.seekg(static_cast<std::streamoff>(offset));
    std::vector<char> bytes(count);
    file.read(bytes.data(), static_cast<std::streamsize>(count));
    return bytes;
  }
};

TEST_F(DiskIdentityTest, SizeAndBootSectorsOfTheOpenDisk) {
  image::DiskImage disk;
  DiskIdentity identity = identityOf(disk);
  EXPECT_EQ(identity.size, imageSize(0));
  std::vector<char> bytes = imageBytes(0, 63ull * SectorSize, 2 * SectorSize);
  EXPECT_EQ(memcmp(identity.bootSectors, bytes.data(), bytes.size()), 0);
}

TEST_F(DiskIdentityTest, TheSameDiskOpenedAgainAfterItWasClosed) {
  image::DiskImage disk;
  DiskIdentity first = identityOf(disk);
  closeIfOpen(&recorderDisk.device);
  DiskIdentity closed;
  EXPECT_EQ(readDiskIdentity(&closed), -1);
  ASSERT_EQ(findRecorderDisk(), 0);
  DiskIdentity again;
  ASSERT_EQ(readDiskIdentity(&again), 0);
  EXPECT_TRUE(sameDisk(first, again));
  EXPECT_TRUE(fake::boxes.empty());
}

TEST_F(DiskIdentityTest, OtherDisksDiffer) {
  DiskIdentity small = identityOf(image::DiskImage());
  image::Geometry larger;
  larger.fat1Sectors = 8;
  DiskIdentity other = identityOf(image::DiskImage(image::Series::Other, larger));
  EXPECT_FALSE(sameDisk(small, other));

  // The same boot sectors on a device of another size.
  DiskIdentity grown = small;
  grown.size += SectorSize;
  EXPECT_FALSE(sameDisk(small, grown));
  // A size the device did not tell is not compared.
  DiskIdentity unknown = small;
  unknown.size = 0;
  EXPECT_TRUE(sameDisk(small, unknown));

  // The same boot sectors and size in another drive, and a serial number one of them
  // does not tell, which is not compared.
  DiskIdentity drive = small;
  snprintf(drive.serial, sizeof drive.serial, "WD-WCAV12345678");
  DiskIdentity another = drive;
  another.serial[3] = 'X';
  EXPECT_FALSE(sameDisk(drive, another));
  EXPECT_TRUE(sameDisk(drive, drive));
  EXPECT_TRUE(sameDisk(drive, small));
}

// The serial number as the drive tells it, read with the rest of the identity: blanks
// around it are no part of it, a byte that is no text is shown as such; an image file
// tells none.
TEST_F(DiskIdentityTest, TheSerialNumberIsTakenAsText) {
  const struct {
    const char* told;
    const char* kept;
  } cases[] = {{"  S1234  ", "S1234"}, {"AB\tC", "AB?C"}, {"   ", ""}, {"", ""}};
  image::DiskImage disk;
  saveDrive(0, disk);
  attach(1);
  sys.driveSerial = testSerial;
  for (const auto& c : cases) {
    gSerial = c.told;
    ASSERT_EQ(findRecorderDisk(), 0);
    EXPECT_STREQ(recorderDisk.identity.serial, c.kept) << '"' << c.told << '"';
    DiskIdentity identity;
    ASSERT_EQ(readDiskIdentity(&identity), 0);
    EXPECT_STREQ(identity.serial, c.kept) << '"' << c.told << '"';
  }
  initSystem();
  char serial[64] = {};
  EXPECT_EQ(sys.driveSerial(recorderDisk.device, serial, sizeof serial), -1);
}

}  // namespace
