// The one reader of the recorder disk's device: every read of it passes here. A drive
// with a map (an image file read with its ddrescue map, or the disk worked through an
// image: disk/mapped_drive.h) is read through the map; any other in whole units of its
// own (disk/unit_read.h). The reads run on the reader's thread (disk/disk_reader.h).
#pragma once

#include <cstdint>

#include "platform/system.h"

// Reads size bytes at the byte offset of the device into buffer, on the reader's thread.
// 0 when every byte came; otherwise -1 with the system's error kept, done (may be null)
// receiving the bytes from offset on that came before the failure; or ReadGivenUp when
// the user stopped the work before or during the read.
int readDeviceAt(OsHandle device, uint32_t unit, uint64_t offset, void* buffer, uint32_t size,
                 uint32_t* done = nullptr);
// The same read on the calling thread: what the reader's thread runs.
int readDeviceNow(OsHandle device, uint32_t unit, uint64_t offset, void* buffer, uint32_t size,
                  uint32_t* done);

// Where the device's data lies at or after offset (sys.dataRange, the map's finished
// bytes only for an image with a map). -1 when the system refuses.
int deviceDataRange(OsHandle device, uint64_t offset, uint64_t* dataStart, uint64_t* dataEnd);
