#include "copy/read_ahead.h"

#include <algorithm>
#include <new>
#include <vector>

#include "base/memory.h"
#include "disk/device_read.h"
#include "disk/disk_reader.h"
#include "disk/recorder_disk.h"

struct ReadAhead {
  uint32_t capacity = 0;  // buffers of the ring
  uint32_t depth = 0;     // buffers the copy in hand uses
  uint8_t* ring = nullptr;
  std::vector<AheadRead> reads;  // of each buffer's cluster
  // Counts of clusters asked for and taken; a buffer's place is the count modulo the
  // depth.
  uint64_t asked = 0;
  uint64_t taken = 0;
};

namespace {

void freeRing(ReadAhead* ahead) {
  if (!ahead) return;
  // A read given up may still be going on into the ring.
  drainReader();
  freePages(ahead->ring);
  delete ahead;
}

// The ring between two copies. At the program's end it is left to the system: a read
// given up may still be going on into it.
struct KeptRing {
  ReadAhead* ahead = nullptr;
};
KeptRing gKept;

uint8_t* bufferOf(const ReadAhead* ahead, uint64_t count) {
  return ahead->ring + uint64_t{static_cast<uint32_t>(count % ahead->depth)} * LargeClusterSize;
}

}  // namespace

ReadAhead* startReadAhead(uint32_t depth) {
  if (depth == 0) depth = 1;
  ReadAhead* kept = gKept.ahead;
  gKept.ahead = nullptr;
  if (kept && kept->capacity >= depth) {
    kept->depth = depth;
    return kept;
  }
  freeRing(kept);
  // A ring for the usual depth at least, so that the next copies can take it up.
  uint32_t capacity = std::max(depth, ReadAheadDepth);
  auto* ring = static_cast<uint8_t*>(allocPages(uint64_t{capacity} * LargeClusterSize));
  if (!ring) return nullptr;
  auto* ahead = new (std::nothrow) ReadAhead;
  if (!ahead) {
    freePages(ring);
    return nullptr;
  }
  ahead->capacity = capacity;
  ahead->depth = depth;
  ahead->ring = ring;
  ahead->reads.resize(capacity);
  return ahead;
}

void stopReadAhead(ReadAhead* ahead, bool awaitRead) {
  if (!ahead) return;
  dropReadsAhead(ahead);
  holdReadsAhead(ahead, false);
  for (AheadRead& read : ahead->reads) {
    uint32_t done = 0;
    uint32_t error = 0;
    if (read && awaitRead) awaitReadAhead(read, &done, &error);
    read.reset();
  }
  ahead->asked = ahead->taken = 0;
  freeRing(gKept.ahead);
  gKept.ahead = ahead;
}

void releaseReadAhead() {
  freeRing(gKept.ahead);
  gKept.ahead = nullptr;
}

uint32_t freeBuffers(const ReadAhead* ahead) {
  return ahead->depth - static_cast<uint32_t>(ahead->asked - ahead->taken);
}

bool requestCluster(ReadAhead* ahead, uint64_t offset) {
  if (ahead->asked - ahead->taken >= ahead->depth) return false;
  ahead->reads[ahead->asked % ahead->depth] =
      askReadAhead(ahead, readDeviceNow, recorderDisk.device, recorderDisk.readUnit, offset,
                   bufferOf(ahead, ahead->asked), LargeClusterSize);
  ahead->asked += 1;
  return true;
}

ReadCluster takeCluster(ReadAhead* ahead) {
  ReadCluster cluster;
  cluster.bytes = bufferOf(ahead, ahead->taken);
  int result =
      awaitReadAhead(ahead->reads[ahead->taken % ahead->depth], &cluster.done, &cluster.error);
  cluster.whole = result == 0;
  cluster.givenUp = result == ReadGivenUp;
  return cluster;
}

void releaseCluster(ReadAhead* ahead) {
  ahead->reads[ahead->taken % ahead->depth].reset();
  ahead->taken += 1;
}

void pauseReadAhead(ReadAhead* ahead) {
  holdReadsAhead(ahead, true);
}

void resumeReadAhead(ReadAhead* ahead) {
  holdReadsAhead(ahead, false);
}
