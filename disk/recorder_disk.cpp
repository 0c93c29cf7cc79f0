#include "disk/recorder_disk.h"

#include <cstdio>
#include <cstring>

#include "base/boxes.h"
#include "base/memory.h"
#include "base/messages.h"
#include "base/text.h"
#include "base/trace.h"
#include "disk/boot_sector.h"
#include "disk/device_read.h"
#include "disk/disk_reader.h"
#include "disk/mapped_drive.h"
#include "disk/unit_read.h"

RecorderDisk recorderDisk;

namespace {

int readBytes(void* buffer, uint32_t size) {
  return readDiskBytes(buffer, size);
}

int readCluster(uint32_t sector, void* buffer, uint32_t size) {
  if (diskLost()) return showError(messageText(MsgClusterReadError));
  if (seekDisk(static_cast<uint64_t>(sector) * SectorSize) != 0) return -1;
  int result = readBytes(buffer, size);
  // The user stopped the work: nothing to tell, and the disk stays open.
  if (result == ReadGivenUp) return -1;
  if (result != 0) {
    showSystemError(messageText(MsgClusterReadError));
    closeIfOpen(&recorderDisk.device);
    return -1;
  }
  return 0;
}

// Sectors 67, 68, 70 and 71 are read for the trace only.
void traceExtraSectors(uint8_t* buffer) {
  struct {
    uint32_t sector;
    bool seek;
  } const reads[] = {{67, true}, {68, false}, {70, true}, {71, false}};
  for (const auto& read : reads) {
    if (read.seek && seekDisk(static_cast<uint64_t>(read.sector) * SectorSize) != 0) return;
    if (readSector(buffer) != 0) return;
    char caption[32];
    snprintf(caption, sizeof caption, "Sector %u", read.sector);
    traceLine(caption);
    traceHexDump(buffer, SectorSize);
  }
}

// The largest tables that 32-bit sector numbers can use: FAT 1 for clusters of 1024
// sectors, FAT 2 for clusters of 8 sectors from FS2's data start on.
constexpr uint64_t SectorSpace = uint64_t{1} << 32;
constexpr uint64_t MaxFat1Sectors = SectorSpace / LargeClusterSectors / 128;

uint64_t maxFat2Sectors(uint64_t fs2DataStart) {
  uint64_t clusters = (SectorSpace - fs2DataStart) / SmallClusterSectors + 1;
  return (clusters + 127) / 128;
}

// Whether the device can give the sector: a read that tells nothing to the user and
// leaves the device open.
bool diskHoldsSector(uint64_t sector) {
  uint8_t buffer[SectorSize];
  return readDiskQuietly(sector * SectorSize, buffer, SectorSize) == 0;
}

// The geometry of the boot sectors names tables that this disk can hold: FAT 1 ends
// before FS1's data, neither table is larger than its file system can address, and
// the disk reaches the end of FAT 1 and the earliest end of FAT 2.
bool tablesFitTheDisk(const uint8_t* sector63, const uint8_t* sector64) {
  const RecorderDisk& disk = recorderDisk;
  uint64_t fat1Start = bootFat1Start(sector63);
  uint64_t fs1DataStart = bootFs1DataStart(sector63);
  uint64_t fs2DataStart = bootFs2DataStart(sector63, sector64);
  uint64_t fat1Sectors = bootTableSectors(sector63);
  uint64_t fat2Sectors = bootTableSectors(sector64);
  if (fs1DataStart >= SectorSpace || fs2DataStart >= SectorSpace) return false;
  if (fat1Sectors == 0 || fat1Sectors > MaxFat1Sectors) return false;
  if (fat1Start + fat1Sectors > fs1DataStart) return false;
  if (fat2Sectors == 0 || fat2Sectors > maxFat2Sectors(fs2DataStart)) return false;
  return disk.device != NoHandle && diskHoldsSector(fat1Start + fat1Sectors - 1) &&
         diskHoldsSector(fat1Start + fat1Sectors + fat2Sectors - 1);
}

}  // namespace

bool diskLost() {
  return recorderDisk.device == NoHandle;
}

bool diskHoldsTable(uint32_t start, uint32_t sectors) {
  return !diskLost() && sectors > 0 && diskHoldsSector(uint64_t{start} + sectors - 1);
}

void closeIfOpen(OsHandle* handle) {
  // A read under way keeps the handle until it ends.
  if (*handle != NoHandle)
    closeOnReader(*handle, [](OsHandle device) {
      forgetDrive(device);
      sys.closeHandle(device);
    });
  *handle = NoHandle;
}

void takeDevice(OsHandle device) {
  recorderDisk.device = device;
  recorderDisk.position = 0;
  recorderDisk.readUnit = device == NoHandle ? SectorSize : deviceReadUnit(device);
}

int seekDisk(uint64_t offset) {
  RecorderDisk& disk = recorderDisk;
  if (diskLost()) return showError(messageText(MsgSeekError));
  // The device is positioned at the unit the offset lies in; the reads take the rest.
  if (sys.seekFile(disk.device, offset - offset % disk.readUnit) != 0)
    return showSystemError(messageText(MsgSeekError));
  disk.position = offset;
  return 0;
}

int readDiskBytes(void* buffer, uint32_t size, uint32_t* done) {
  RecorderDisk& disk = recorderDisk;
  if (done) *done = 0;
  if (diskLost()) return -1;
  uint32_t moved = 0;
  int result = readDeviceAt(disk.device, disk.readUnit, disk.position, buffer, size, &moved);
  disk.position += moved;
  if (done) *done = moved;
  return result;
}

int readDiskQuietly(uint64_t offset, void* buffer, uint32_t size, uint32_t* done) {
  if (done) *done = 0;
  if (diskLost()) return -1;
  return readDeviceAt(recorderDisk.device, recorderDisk.readUnit, offset, buffer, size, done);
}

int diskDataRange(uint64_t offset, uint64_t* dataStart, uint64_t* dataEnd) {
  if (diskLost()) return -1;
  return deviceDataRange(recorderDisk.device, offset, dataStart, dataEnd);
}

int readSectorZero(void* buffer) {
  int result = readBytes(buffer, SectorSize);
  if (result == 0) return 0;
  if (result == ReadGivenUp) return -1;
  uint32_t code = sys.lastError();
  if (sys.isNotReady(code)) {
    traceLine("The device is not ready. ");
  } else {
    showSystemErrorCode(messageText(MsgSectorReadError), code);
  }
  closeIfOpen(&recorderDisk.device);
  return -1;
}

int readSector(void* buffer) {
  if (diskLost()) return showError(messageText(MsgSectorReadError));
  int result = readBytes(buffer, SectorSize);
  if (result == 0) return 0;
  if (result == ReadGivenUp) return -1;
  showSystemError(messageText(MsgSectorReadError));
  closeIfOpen(&recorderDisk.device);
  return -1;
}

int readLargeCluster(uint32_t sector, void* buffer) {
  return readCluster(sector, buffer, LargeClusterSize);
}

int readSmallCluster(uint32_t sector, void* buffer) {
  return readCluster(sector, buffer, SmallClusterSize);
}

namespace {

// What reading a drive's boot sectors found.
enum DriveCheck {
  DriveIsRecorders,
  DriveIsOther,     // or unreadable; the next drive is tried
  DriveReadFailed,  // sector 64 unreadable: the search ends
};

// Sectors 0, 63 (FS1's boot sector) and 64 (FS2's) of the drive open.
struct BootSectors {
  uint8_t sector0[SectorSize];
  uint8_t sector63[SectorSize];
  uint8_t sector64[SectorSize];
};

// Opens drive path as the disk; false (traced) when it cannot be opened.
bool openDrive(const char* path) {
  traceLine(path);
  takeDevice(openMappedDrive(path));
  if (recorderDisk.device != NoHandle) return true;
  traceLine("Error Drive");
  return false;
}

// Reads sectors 0 and 63 and recognises 63 as the recorder's.
DriveCheck readFs1Boot(BootSectors* boot) {
  RecorderDisk& disk = recorderDisk;
  if (readSectorZero(boot->sector0) != 0) return DriveIsOther;
  if (seekDisk(uint64_t{Fs1BootSector} * SectorSize) != 0) {
    closeIfOpen(&disk.device);
    return DriveIsOther;
  }
  if (readSector(boot->sector63) != 0) return DriveIsOther;
  if (!bootIsRecorders(boot->sector63)) {
    traceLine("No HDD from LG");
    closeIfOpen(&disk.device);
    return DriveIsOther;
  }
  traceLine("HDD from LG found");
  traceLine("Sector 63");
  traceHexDump(boot->sector63, SectorSize);
  if (!bootHasExpectedValues(boot->sector63, LargeClusterSectors))
    showError(messageText(MsgServiceInfoUnknown));
  return DriveIsRecorders;
}

// The disk keeps the geometry as 32-bit sums.
void takeFs1Geometry(const uint8_t* sector63) {
  RecorderDisk& disk = recorderDisk;
  disk.fat1Start = static_cast<uint32_t>(bootFat1Start(sector63));
  disk.fs1DataStart = static_cast<uint32_t>(bootFs1DataStart(sector63));
  disk.fat1Sectors = bootTableSectors(sector63);
  disk.fs1ClusterCount = disk.fat1Sectors * 128;
}

// Reads sector 64 (after 63) and recognises it as the recorder's, its tables and 63's
// fitting the disk.
DriveCheck readFs2Boot(BootSectors* boot) {
  RecorderDisk& disk = recorderDisk;
  if (readSector(boot->sector64) != 0) return DriveReadFailed;
  traceLine("Sector 64");
  traceHexDump(boot->sector64, SectorSize);
  if (!bootIsRecorders(boot->sector64)) {
    closeIfOpen(&disk.device);
    return DriveIsOther;
  }
  if (!tablesFitTheDisk(boot->sector63, boot->sector64)) {
    traceLine("The allocation tables do not fit the disk");
    closeIfOpen(&disk.device);
    return DriveIsOther;
  }
  if (!bootHasExpectedValues(boot->sector64, SmallClusterSectors))
    showError(messageText(MsgServiceInfoUnknown));
  return DriveIsRecorders;
}

// Reads and recognises the drive's boot sectors, taking FS1's geometry on the way.
DriveCheck recogniseDrive(BootSectors* boot) {
  DriveCheck check = readFs1Boot(boot);
  if (check != DriveIsRecorders) return check;
  takeFs1Geometry(boot->sector63);
  return readFs2Boot(boot);
}

void takeFs2Geometry(const BootSectors& boot) {
  RecorderDisk& disk = recorderDisk;
  disk.fs2DataStart = static_cast<uint32_t>(bootFs2DataStart(boot.sector63, boot.sector64));
  disk.fat2Sectors = bootTableSectors(boot.sector64);
  disk.fs2ClusterCount = disk.fat2Sectors * 128;
  disk.fat2Start = disk.fat1Start + fat2Distance(boot.sector0);
}

// Keeps the disk's identity (size, serial, boot sectors) and starts the image it is
// worked through with what was read of it so far.
int keepIdentity(const char* path, const BootSectors& boot) {
  RecorderDisk& disk = recorderDisk;
  describeDevice(disk.device, &disk.identity);
  memcpy(disk.identity.bootSectors[0], boot.sector63, SectorSize);
  memcpy(disk.identity.bootSectors[1], boot.sector64, SectorSize);
  if (startThrough(disk.device, path, disk.identity.size) != 0) {
    closeIfOpen(&disk.device);
    disk.drive = -1;
    return -1;
  }
  return 0;
}

}  // namespace

int findRecorderDisk() {
  RecorderDisk& disk = recorderDisk;
  closeIfOpen(&disk.device);
  disk.drive = -1;
  traceLine("Find HDD from LG");
  for (int i = 0; i < MaxDrives; ++i) {
    char path[1024];
    if (drivePathOf(i, path, sizeof path) != 0) break;
    if (!openDrive(path)) continue;
    BootSectors boot;
    DriveCheck check = recogniseDrive(&boot);
    if (check == DriveReadFailed) return -1;
    if (check != DriveIsRecorders) continue;
    takeFs2Geometry(boot);
    disk.drive = i;
    disk.gone = false;
    if (keepIdentity(path, boot) != 0) return -1;
    traceLine("Sector 0");
    traceHexDump(boot.sector0, SectorSize);
    traceExtraSectors(boot.sector0);
    break;
  }
  if (disk.device == NoHandle) {
    disk.drive = -1;
    return showError(messageText(MsgDiskNotFound));
  }
  return 0;
}

void describeDevice(OsHandle device, DiskIdentity* identity) {
  DriveGeometry geometry;
  identity->size =
      sys.driveGeometry && sys.driveGeometry(device, &geometry) == 0 ? geometry.size : 0;
  char told[256] = {};
  memset(identity->serial, 0, sizeof identity->serial);
  if (!sys.driveSerial || sys.driveSerial(device, told, sizeof told) != 0) return;
  // Drives pad their serial with blanks, some at the front; a byte that is no printable
  // ASCII is shown as such.
  size_t first = 0;
  size_t end = strnlen(told, sizeof told);
  while (first < end && told[first] == ' ')
    ++first;
  while (end > first && told[end - 1] == ' ')
    --end;
  size_t length = 0;
  for (size_t i = first; i < end && length + 1 < sizeof identity->serial; ++i) {
    auto c = static_cast<unsigned char>(told[i]);
    identity->serial[length++] = c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
}

void narrowName(uint8_t* units, int count, char* out) {
  for (int i = 0; i < count; ++i) {
    uint8_t high = units[2 * i];
    units[2 * i] = units[2 * i + 1];
    units[2 * i + 1] = high;
  }
  // The units are now in host order on the little-endian machines this runs on; read
  // them byte by byte so that the order does not matter.
  uint16_t wide[64];
  int n = count < 64 ? count : 64;
  for (int i = 0; i < n; ++i)
    wide[i] = static_cast<uint16_t>(units[2 * i] | units[2 * i + 1] << 8);
  char scratch[64 * 4 + 1];
  int length = sys.wideToNarrow(wide, n, scratch, static_cast<int>(sizeof scratch) - 1);
  if (length < 0) length = 0;
  scratch[length] = 0;
  // At most count characters, stopping at the first NUL.
  copyText(out, narrowNameSize(count), scratch, static_cast<size_t>(count));
}
