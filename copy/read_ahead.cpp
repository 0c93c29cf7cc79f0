#include "copy/read_ahead.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "base/memory.h"
#include "disk/recorder_disk.h"
#include "platform/system.h"

struct ReadAhead {
  uint32_t capacity = 0;  // buffers of the ring
  uint32_t depth = 0;     // buffers the copy in hand uses
  uint8_t* ring = nullptr;
  std::vector<uint64_t> offsets;  // of each buffer's cluster
  std::vector<ReadCluster> clusters;
  // Counts of clusters asked for, read and taken; a buffer's place is the count modulo
  // the depth.
  uint64_t asked = 0;
  uint64_t read = 0;
  uint64_t taken = 0;
  bool paused = false;
  bool reading = false;  // a read is under way, by the reader or by the copy
  bool stopping = false;
  std::mutex lock;
  std::condition_variable changed;
  std::thread reader;
};

namespace {

bool mayRead(const ReadAhead* ahead) {
  return !ahead->paused && !ahead->reading && ahead->read < ahead->asked;
}

// Reads the first cluster asked for and not yet read. The lock is held on entry and on
// return, and let go during the read.
void readNext(ReadAhead* ahead, std::unique_lock<std::mutex>& held) {
  uint32_t place = static_cast<uint32_t>(ahead->read % ahead->depth);
  uint64_t offset = ahead->offsets[place];
  ReadCluster cluster;
  cluster.bytes = ahead->ring + uint64_t{place} * LargeClusterSize;
  ahead->reading = true;
  held.unlock();
  cluster.whole = readDiskQuietly(offset, cluster.bytes, LargeClusterSize, &cluster.done) == 0;
  if (!cluster.whole) cluster.error = sys.lastError();
  held.lock();
  ahead->clusters[place] = cluster;
  ahead->reading = false;
  ahead->read += 1;
  ahead->changed.notify_all();
}

void readClusters(ReadAhead* ahead) {
  std::unique_lock<std::mutex> held(ahead->lock);
  while (true) {
    ahead->changed.wait(held, [&] { return ahead->stopping || mayRead(ahead); });
    if (ahead->stopping) return;
    readNext(ahead, held);
  }
}

void endReader(ReadAhead* ahead) {
  if (!ahead) return;
  {
    std::lock_guard<std::mutex> held(ahead->lock);
    ahead->stopping = true;
  }
  ahead->changed.notify_all();
  ahead->reader.join();
  freePages(ahead->ring);
  delete ahead;
}

// The reader between two copies; its thread is ended at the program's end.
struct KeptReader {
  ReadAhead* ahead = nullptr;
  ~KeptReader() { endReader(ahead); }
};
KeptReader gKept;

}  // namespace

ReadAhead* startReadAhead(uint32_t depth) {
  if (depth == 0) depth = 1;
  ReadAhead* kept = gKept.ahead;
  gKept.ahead = nullptr;
  if (kept && kept->capacity >= depth) {
    kept->depth = depth;
    return kept;
  }
  endReader(kept);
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
  ahead->offsets.resize(capacity);
  ahead->clusters.resize(capacity);
  ahead->reader = std::thread(readClusters, ahead);
  return ahead;
}

void stopReadAhead(ReadAhead* ahead) {
  if (!ahead) return;
  {
    std::unique_lock<std::mutex> held(ahead->lock);
    // What was asked for and not begun is not read; a read under way ends first.
    ahead->asked = ahead->read + (ahead->reading ? 1 : 0);
    ahead->changed.wait(held, [&] { return !ahead->reading; });
    ahead->asked = ahead->read = ahead->taken = 0;
    ahead->paused = false;
  }
  endReader(gKept.ahead);
  gKept.ahead = ahead;
}

void releaseReadAhead() {
  endReader(gKept.ahead);
  gKept.ahead = nullptr;
}

uint32_t freeBuffers(const ReadAhead* ahead) {
  return ahead->depth - static_cast<uint32_t>(ahead->asked - ahead->taken);
}

bool requestCluster(ReadAhead* ahead, uint64_t offset) {
  {
    std::lock_guard<std::mutex> held(ahead->lock);
    if (ahead->asked - ahead->taken >= ahead->depth) return false;
    ahead->offsets[ahead->asked % ahead->depth] = offset;
    ahead->asked += 1;
  }
  ahead->changed.notify_all();
  return true;
}

ReadCluster takeCluster(ReadAhead* ahead) {
  std::unique_lock<std::mutex> held(ahead->lock);
  while (ahead->read <= ahead->taken) {
    // A cluster the reader has not begun is read here: the copy has a processor now,
    // the reader may still be waiting for one.
    if (mayRead(ahead)) {
      readNext(ahead, held);
    } else {
      ahead->changed.wait(held);
    }
  }
  return ahead->clusters[ahead->taken % ahead->depth];
}

void releaseCluster(ReadAhead* ahead) {
  {
    std::lock_guard<std::mutex> held(ahead->lock);
    ahead->taken += 1;
  }
  ahead->changed.notify_all();
}

void pauseReadAhead(ReadAhead* ahead) {
  std::unique_lock<std::mutex> held(ahead->lock);
  ahead->paused = true;
  ahead->changed.wait(held, [&] { return !ahead->reading; });
}

void resumeReadAhead(ReadAhead* ahead) {
  {
    std::lock_guard<std::mutex> held(ahead->lock);
    ahead->paused = false;
  }
  ahead->changed.notify_all();
}
