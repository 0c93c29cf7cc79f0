// The recorder disk: finding it among the drives by its boot sectors 63 and 64, the
// geometry of its two file systems, and the positioned reads the rest of the program
// uses. The disk is only ever read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "disk/byte_order.h"
#include "platform/system.h"

inline constexpr uint32_t SectorSize = 512;
inline constexpr uint32_t LargeClusterSectors = 1024;  // FS1
inline constexpr uint32_t SmallClusterSectors = 8;     // FS2
inline constexpr uint32_t LargeClusterSize = LargeClusterSectors * SectorSize;
inline constexpr uint32_t SmallClusterSize = SmallClusterSectors * SectorSize;
// The FS1 clusters that size bytes take.
inline constexpr uint64_t largeClustersOf(uint64_t size) {
  return size / LargeClusterSize + (size % LargeClusterSize != 0);
}
inline constexpr uint32_t NoDiskClusterCount = 0xFFFFFFFFu;
inline constexpr int MaxDrives = 32;

// An allocation table as on the disk: 32-bit little-endian entries, one per cluster.
struct FatTable {
  uint8_t* bytes = nullptr;
  uint32_t count = 0;  // entries
};

inline constexpr uint32_t FatFree = 0;
inline constexpr uint32_t FatEndOfChain = 0x0FFFFFFFu;
inline constexpr uint32_t FatMediaMark = 0x00FFFFF8u;

// Entry n of the table; n must be below its count.
inline uint32_t fatEntry(const FatTable& table, uint32_t n) {
  return readLe32(table.bytes + static_cast<size_t>(n) * 4);
}

// FAT 2, read a sector at a time as entries are asked for (readFat2Entry): only the
// chain of MME.DB needs it, so whatever size the boot sector declares, no more of the
// table is read than that chain's entries.
struct SectorFatTable {
  bool loaded = false;                // found and its first entries checked
  uint32_t count = 0;                 // entries
  uint32_t heldSector = 0xFFFFFFFFu;  // the table's sector in held, or none
  uint8_t held[SectorSize] = {};
};

// What tells one recorder disk from another: the device's size, its two boot sectors
// (63 and 64) and the drive's serial number (disk/disk_identity reads and compares them).
struct DiskIdentity {
  uint64_t size = 0;  // bytes; 0 when the device does not tell
  uint8_t bootSectors[2][SectorSize] = {};
  // Printable ASCII without the blanks around it; empty when the drive tells none.
  char serial[64] = {};
};

// The size and the serial number that the open device tells of itself, into identity
// (its boot sectors are left as they are).
void describeDevice(OsHandle device, DiskIdentity* identity);

// The layout variant detected from the root directory.
enum RecorderSeries { SeriesOther = 0, SeriesRH200 = 1 };

struct RecorderDisk {
  OsHandle device = NoHandle;
  uint32_t fat1Start = 0;
  uint32_t fat1Sectors = 0;
  uint32_t fs1DataStart = 0;
  uint32_t fs1ClusterCount = NoDiskClusterCount;
  uint32_t fat2Start = 0;
  uint32_t fat2Sectors = 0;
  uint32_t fs2DataStart = 0;
  uint32_t fs2ClusterCount = 0;
  FatTable fat1;
  // Sectors of FAT 1 that could not be read: their entries are 0 in fat1, free.
  uint32_t fat1SectorsUnreadable = 0;
  SectorFatTable fat2;
  uint32_t rootNext = 0;
  RecorderSeries series = SeriesOther;
  // Where the disk was found and where FAT 2 was read from.
  int drive = -1;
  uint32_t fat2Found = 0;
  // The device's unit of reads (disk/unit_read.h) and where seekDisk put the next read.
  uint32_t readUnit = SectorSize;
  uint64_t position = 0;
  // What the found disk was, so that a device opened again can be checked to be it and a
  // saved result of work on it found again; and whether a try to open it again found it
  // gone or another disk in its place.
  DiskIdentity identity;
  bool gone = false;
};

extern RecorderDisk recorderDisk;

// Finds the recorder disk among the drives. 0 when it is open with its geometry set.
int findRecorderDisk();

// Positioned reads of the open device. A failed read closes it; once it is closed,
// nothing more is read and every read fails with its message. A read the user stopped
// (ReadGivenUp, disk/disk_reader.h) fails silently and leaves it open.
int seekDisk(uint64_t offset);
int readSectorZero(void* buffer);
int readSector(void* buffer);
int readLargeCluster(uint32_t sector, void* buffer);
int readSmallCluster(uint32_t sector, void* buffer);
// size bytes where seekDisk put the next read, which then follows them: 0, or -1 with the
// system's error kept and nobody told (the caller tells and closes), or ReadGivenUp when
// the user stopped the work. done (may be null) receives the bytes moved.
int readDiskBytes(void* buffer, uint32_t size, uint32_t* done = nullptr);

// A positioned read that tells nobody and leaves the device open whatever happens, so
// that the next read is tried again: 0, or -1 with the system's error kept, or
// ReadGivenUp when the user stopped the work. done (may be null) receives the bytes
// moved, a failed read's too.
int readDiskQuietly(uint64_t offset, void* buffer, uint32_t size, uint32_t* done = nullptr);

// Where the open device's data lies at or after offset (sys.dataRange): a hole of an
// image file before dataStart, data up to dataEnd. -1 when the disk is not open.
int diskDataRange(uint64_t offset, uint64_t* dataStart, uint64_t* dataEnd);

// Closes the handle (after a read of it under way) and empties the variable.
void closeIfOpen(OsHandle* handle);
// Makes device the recorder disk's open device, reading in its own unit.
void takeDevice(OsHandle device);

// True when no recorder disk is open (none was found, or a failed read closed it).
bool diskLost();
// Whether the disk reaches the last sector of a table of sectors from start; tells the
// user nothing and leaves the device open.
bool diskHoldsTable(uint32_t start, uint32_t sectors);

// Turns a name of count UTF-16 big-endian units, as stored on the disk, into a narrow
// text of at most count characters (swapping the stored units in place). out must
// hold NarrowNameSize(count) bytes.
constexpr size_t narrowNameSize(int count) {
  return static_cast<size_t>(count) * 3 + 1;
}
void narrowName(uint8_t* units, int count, char* out);
