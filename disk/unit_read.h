// Reads of a drive in its own unit. Some drives (disks behind USB adapters among them)
// take reads only in whole logical sectors of 4096 bytes at offsets that are multiples
// of 4096, while the disk's format counts in sectors of 512. readUnitsAt reads the
// whole, aligned units that hold the bytes asked for and hands out those bytes.
#pragma once

#include <cstdint>

#include "platform/system.h"

// The unit of reads of an open drive: its logical sector size when the system tells
// one that is a power of two from 512 to 64 KiB, otherwise 512.
uint32_t deviceReadUnit(OsHandle device);

// Reads size bytes at the byte offset of the device into buffer, in reads of whole
// units at offsets that are multiples of unit. 0 when every byte came; otherwise -1
// with the system's error kept, done (may be null) receiving the bytes from offset on
// that came before the failure.
int readUnitsAt(OsHandle device, uint32_t unit, uint64_t offset, void* buffer, uint32_t size,
                uint32_t* done = nullptr);
