// The boot sectors of the recorder disk's two file systems (sectors 63 and 64, one
// layout) and the one field of sector 0 that is used, read through named accessors.
// Numbers are little-endian.
#pragma once

#include <cstdint>
#include <cstring>

#include "disk/byte_order.h"

inline constexpr uint32_t Fs1BootSector = 63;
inline constexpr uint32_t Fs2BootSector = 64;

// The OEM name at 3 and the volume label and file-system type at 71 that both of the
// recorder's boot sectors carry, compared byte for byte.
inline bool bootIsRecorders(const uint8_t* sector) {
  return memcmp(sector + 3, "LGEINC  ", 8) == 0 &&
         memcmp(sector + 71, "VOLUMELABE FAT32   ", 19) == 0;
}
// Sector 63: FAT 1 starts this far behind it; sector 64: part of FS2's data start.
inline uint16_t bootReservedSectors(const uint8_t* sector) {
  return readLe16(sector + 14);
}
inline uint8_t bootTableCount(const uint8_t* sector) {
  return sector[16];
}
inline uint8_t bootMedia(const uint8_t* sector) {
  return sector[21];
}
// Read from sector 63 only: places FS2's data area behind FS1.
inline uint32_t bootTotalSectors(const uint8_t* sector) {
  return readLe32(sector + 32);
}
inline uint32_t bootTableSectors(const uint8_t* sector) {
  return readLe32(sector + 36);
}
// From the end of the reserved area to the data area.
inline uint32_t bootDataOffset(const uint8_t* sector) {
  return readLe32(sector + 52);
}
inline uint16_t bootSectorsPerCluster(const uint8_t* sector) {
  return readLe16(sector + 96);
}
// The values the recorder writes: one table, media 0xF8, the file system's cluster.
inline bool bootHasExpectedValues(const uint8_t* sector, uint16_t sectorsPerCluster) {
  return bootTableCount(sector) == 1 && bootMedia(sector) == 0xF8 &&
         bootSectorsPerCluster(sector) == sectorsPerCluster;
}

// Sector 0: the distance in sectors from the start of FAT 1 to FAT 2's hinted start.
inline uint32_t fat2Distance(const uint8_t* sector0) {
  return readLe32(sector0 + 450);
}

// Where the tables and data areas lie, from the boot sectors, in 64 bits (the disk keeps
// them as 32-bit sums; these tell whether they fit).
inline uint64_t bootFat1Start(const uint8_t* sector63) {
  return Fs1BootSector + uint64_t{bootReservedSectors(sector63)};
}
inline uint64_t bootFs1DataStart(const uint8_t* sector63) {
  return bootFat1Start(sector63) + bootDataOffset(sector63);
}
inline uint64_t bootFs2DataStart(const uint8_t* sector63, const uint8_t* sector64) {
  return Fs1BootSector + uint64_t{bootTotalSectors(sector63)} + bootReservedSectors(sector64) +
         bootDataOffset(sector64);
}
