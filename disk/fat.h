// The allocation tables of the recorder disk: FAT 1 for FS1 (the tree's folders and
// files) and FAT 2 for FS2 (the recording database), loaded once after discovery and
// kept until the end. FAT 2 is searched for when its hinted place is wrong.
#pragma once

#include <cstdint>

#include "disk/recorder_disk.h"

// Closes the device, gives the tables and the chain map back and forgets the disk.
void resetRecorderDisk();

int loadFat1();
// Finds FAT 2 and checks its first entries; its entries are read as they are asked for.
int loadFat2();
int findFat2();
// Entry n of FAT 2 (n below its count, the table loaded): 0, or -1 after MsgFatReadError
// when the sector holding it cannot be read.
int readFat2Entry(uint32_t n, uint32_t* value);

// One read of sectors × 512 bytes at the device's position into table.
int readFatTable(uint8_t* table, uint32_t sectors);

// First sector of a cluster of FS1 or FS2.
inline uint32_t fs1ClusterSector(uint32_t cluster) {
  return recorderDisk.fs1DataStart + (cluster - 1) * LargeClusterSectors;
}
// The byte offset of an FS1 cluster on the disk, summed in 64 bits: the recovery reads
// clusters of geometries that the tree's 32-bit sums do not reach.
inline uint64_t fs1ClusterOffset(uint32_t cluster) {
  return (uint64_t{recorderDisk.fs1DataStart} + uint64_t{cluster - 1} * LargeClusterSectors) *
         SectorSize;
}
inline uint32_t fs2ClusterSector(uint32_t cluster) {
  return recorderDisk.fs2DataStart + (cluster - 1) * SmallClusterSectors;
}
