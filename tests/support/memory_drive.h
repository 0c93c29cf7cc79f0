// A recorder disk held in memory as drive 0 of the system table, so that a test reads
// a disk it made without writing an image file: the drive's path, its opening, size,
// reads and data range are served from the bytes; every other handle goes to the
// system as before. A second drive may be a plain disk that is no recorder's.
#pragma once

#include <cstdint>
#include <vector>

namespace memdisk {

// Drive 0 becomes the bytes (kept by the caller while the drive is in use). The system
// table's other entries stay as they are.
void installDrive(const std::vector<uint8_t>* bytes);

}  // namespace memdisk
