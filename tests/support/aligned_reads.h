// Drives that take reads only in whole logical sectors of a given size at offsets that
// are multiples of it (a disk behind an adapter of 4096-byte sectors), through the
// system table: every other read of a drive fails and moves nothing. Counts the reads
// refused.
#pragma once

#include <cstdint>

namespace aligned {

// Makes every drive opened from now on read as a drive of unit-byte sectors, and tell
// that size. initSystem() undoes it.
void install(uint32_t unit);

// Reads of a drive refused since install.
uint64_t refusedReads();

}  // namespace aligned
