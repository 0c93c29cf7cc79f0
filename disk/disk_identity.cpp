#include "disk/disk_identity.h"

#include <cstring>

int readDiskIdentity(DiskIdentity* identity) {
  *identity = DiskIdentity{};
  if (diskLost()) return -1;
  DriveGeometry geometry;
  if (sys.driveGeometry && sys.driveGeometry(recorderDisk.device, &geometry) == 0)
    identity->size = geometry.size;
  return readDiskQuietly(63ull * SectorSize, identity->bootSectors, sizeof identity->bootSectors);
}

bool sameDisk(const DiskIdentity& a, const DiskIdentity& b) {
  if (a.size != 0 && b.size != 0 && a.size != b.size) return false;
  return memcmp(a.bootSectors, b.bootSectors, sizeof a.bootSectors) == 0;
}
