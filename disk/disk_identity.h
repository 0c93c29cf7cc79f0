// What tells one recorder disk from another: the device's size and its two boot
// sectors (63 and 64), as read from the open device. A disk closed after a failed read
// can be opened again and checked to be the same one; a saved result of work on a disk
// can be keyed by it.
#pragma once

#include <cstdint>

#include "disk/recorder_disk.h"

struct DiskIdentity {
  uint64_t size = 0;  // bytes; 0 when the device does not tell
  uint8_t bootSectors[2][SectorSize] = {};
};

// Reads the identity of the open recorder disk. Tells nobody and leaves the device open
// whatever happens: 0, or -1 when the boot sectors cannot be read.
int readDiskIdentity(DiskIdentity* identity);

// Whether two identities are of the same disk. A size that one of them does not know is
// not compared.
bool sameDisk(const DiskIdentity& a, const DiskIdentity& b);
