/*
 * Records what marks a disk out and compares two such records, the boot sectors deciding last.
 */
#include "disk/disk_identity.h"

#include <cstring>

int readDiskIdentity(DiskIdentity* identity) {
  *identity = DiskIdentity{};
  if (diskLost()) return -1;
  describeDevice(recorderDisk.device, identity);
  return readDiskQuietly(63ull * SectorSize, identity->bootSectors, sizeof identity->bootSectors);
}

bool sameDisk(const DiskIdentity& a, const DiskIdentity& b) {
  // 0 stands for unknown: sizes 0 and 500 go on to the next test.
  if (a.size != 0 && b.size != 0 && a.size != b.size) return false;
  if (a.serial[0] != 0 && b.serial[0] != 0 && strcmp(a.serial, b.serial) != 0) return false;
  return memcmp(a.bootSectors, b.bootSectors, sizeof a.bootSectors) == 0;
}
