/*
 * Wraps seek, read and close in the system table to let reads fail at chosen sectors. Because a
 * read carries no offset, seeks and reads keep a position for each watched handle, and a read
 * walks the sectors it covers from there until one fails. Tests change the faults while the engine
 * runs, and each read consults them anew.
 */
#include "tests/support/failing_reads.h"

#include "disk/recorder_disk.h"
#include "platform/system.h"

namespace faulty {

Faults faults;

namespace {

OsHandle gDevice = NoHandle;
bool gEveryHandle = false;
// Where each watched handle reads next; a handle not seen yet reads from its start.
std::map<OsHandle, uint64_t> gPositions;
int (*gRealSeek)(OsHandle, uint64_t) = nullptr;
int (*gRealRead)(OsHandle, void*, uint32_t, uint32_t*) = nullptr;
void (*gRealClose)(OsHandle) = nullptr;

// Whether a read reaching the sector fails now; counts it when the read is of the
// sector alone.
bool failsNow(uint64_t sector, uint32_t size) {
  bool fails = sector >= faults.deadFrom || faults.bad.count(sector) != 0;
  auto flaky = faults.flaky.find(sector);
  // A sector that fails for good does not use up its flaky count. With a count of 2, two reads
  // that reach the sector fail and the third gets past it.
  if (!fails && flaky != faults.flaky.end() && flaky->second > 0) {
    flaky->second -= 1;
    fails = true;
  }
  if (fails && size == SectorSize) faults.tries[sector] += 1;
  return fails;
}

bool watched(OsHandle file) {
  return gEveryHandle || file == gDevice;
}

void close(OsHandle file) {
  // A later open may get the same handle value and must start from 0 again.
  gPositions.erase(file);
  gRealClose(file);
}

int seek(OsHandle file, uint64_t offset) {
  if (watched(file)) gPositions[file] = offset;
  return gRealSeek(file, offset);
}

int read(OsHandle file, void* buffer, uint32_t size, uint32_t* done) {
  if (!watched(file) || size == 0) return gRealRead(file, buffer, size, done);
  uint64_t& gPosition = gPositions[file];
  uint64_t end = gPosition + size;
  // Sectors are tried in order and the first failure ends the walk, so flaky counts beyond it stay
  // untouched.
  for (uint64_t sector = gPosition / SectorSize; sector * SectorSize < end; ++sector) {
    if (!failsNow(sector, size)) continue;
    uint64_t start = sector * SectorSize;
    // Bytes ahead of the failing sector: a read of 8 sectors from sector 10 with sector 12 bad
    // moves 2 sectors, leaves the position at 12 and returns -1.
    auto before = static_cast<uint32_t>(start > gPosition ? start - gPosition : 0);
    *done = 0;
    if (before > 0) gRealRead(file, buffer, before, done);
    gPosition += *done;
    return -1;
  }
  int result = gRealRead(file, buffer, size, done);
  gPosition += *done;
  return result;
}

}  // namespace

void install(bool everyHandle) {
  faults = Faults{};
  // The recorder disk must be open by now, as its handle is taken once; a disk opened again is
  // watched only with everyHandle.
  gDevice = recorderDisk.device;
  gEveryHandle = everyHandle;
  // The open disk counts as being at 0 from here until its next seek.
  gPositions.clear();
  gRealSeek = sys.seekFile;
  gRealRead = sys.readFile;
  gRealClose = sys.closeHandle;
  sys.seekFile = seek;
  sys.readFile = read;
  sys.closeHandle = close;
}

void addBadSectors(uint64_t first, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i)
    faults.bad.insert(first + i);
}

}  // namespace faulty
