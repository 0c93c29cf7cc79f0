// The identity of a recorder disk (DiskIdentity: the device's size, its two boot
// sectors, 63 and 64, and the drive's serial number), as read from the open device, and
// the comparison of two. A disk closed after a failed read can be opened again and
// checked to be the same one.
#pragma once

#include <cstdint>

#include "disk/recorder_disk.h"

// Reads the identity of the open recorder disk. Tells nobody and leaves the device open
// whatever happens: 0, or -1 when the boot sectors cannot be read.
int readDiskIdentity(DiskIdentity* identity);

// Whether two identities are of the same disk. A size or a serial number that one of
// them does not know is not compared.
bool sameDisk(const DiskIdentity& a, const DiskIdentity& b);
