/*
 * Puts its own seek and read in the system table in front of the real ones. The seek notes the
 * position on the recorder disk, from which the read works out the sectors it touches. Other files
 * pass straight through.
 */
#include "tests/support/failing_reads.h"

#include "disk/recorder_disk.h"
#include "platform/system.h"

namespace faulty {

Faults faults;

namespace {

OsHandle gDevice = NoHandle;
uint64_t gPosition = 0;
int (*gRealSeek)(OsHandle, uint64_t) = nullptr;
int (*gRealRead)(OsHandle, void*, uint32_t, uint32_t*) = nullptr;

// Whether a read reaching the sector fails now; counts it when the read is of the
// sector alone.
bool failsNow(uint64_t sector, uint32_t size) {
  bool fails = sector >= faults.deadFrom || faults.bad.count(sector) != 0;
  auto flaky = faults.flaky.find(sector);
  // A count of 2 fails two reads, then lets the sector read.
  if (!fails && flaky != faults.flaky.end() && flaky->second > 0) {
    flaky->second -= 1;
    fails = true;
  }
  if (fails && size == SectorSize) faults.tries[sector] += 1;
  return fails;
}

int seek(OsHandle file, uint64_t offset) {
  if (file == gDevice) gPosition = offset;
  return gRealSeek(file, offset);
}

int read(OsHandle file, void* buffer, uint32_t size, uint32_t* done) {
  if (file != gDevice || size == 0) return gRealRead(file, buffer, size, done);
  uint64_t end = gPosition + size;
  // Stops at the first failing sector, so later sectors keep their flaky counts.
  for (uint64_t sector = gPosition / SectorSize; sector * SectorSize < end; ++sector) {
    if (!failsNow(sector, size)) continue;
    uint64_t start = sector * SectorSize;
    // From position 1024 with sector 3 bad, the 512 bytes before 1536 are still read.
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

// Call after the disk is opened and once per initSystem(); a second call would save these hooks as
// the real functions.
void install() {
  faults = Faults{};
  gDevice = recorderDisk.device;
  gPosition = 0;
  gRealSeek = sys.seekFile;
  gRealRead = sys.readFile;
  sys.seekFile = seek;
  sys.readFile = read;
}

void addBadSectors(uint64_t first, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i)
    faults.bad.insert(first + i);
}

}  // namespace faulty
