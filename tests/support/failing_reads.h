// Reads of the recorder disk that fail at chosen sectors, through the system table: a
// read that reaches a failing sector moves the bytes before it and fails there, as a
// disk with a bad sector answers. Also counts the failed reads of each failing sector
// alone.
#pragma once

#include <cstdint>
#include <map>
#include <set>

namespace faulty {

struct Faults {
  std::set<uint64_t> bad;          // sectors that never read
  std::map<uint64_t, int> flaky;   // sector: reads that fail before it reads
  uint64_t deadFrom = UINT64_MAX;  // every sector from here on fails
  std::map<uint64_t, int> tries;   // sector: failed reads that reached it
};
extern Faults faults;

// Makes the reads of the open recorder disk fail as faults says (cleared here); with
// everyHandle, the reads of every device and file opened later too (a disk that is
// opened again). initSystem() undoes it.
void install(bool everyHandle = false);

// Sectors first to first + count - 1 never read.
void addBadSectors(uint64_t first, uint64_t count);

}  // namespace faulty
