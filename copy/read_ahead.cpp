#include "copy/read_ahead.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "base/memory.h"
#include "disk/recorder_disk.h"
#include "platform/system.h"

struct ReadAhead {
  uint32_t depth = 0;
  uint8_t* ring = nullptr;
  std::vector<uint64_t> offsets;  // of each buffer's cluster
  std::vector<ReadCluster> clusters;
  // Counts of clusters asked for, read and taken; a buffer's place is the count modulo
  // the depth.
  uint64_t asked = 0;
  uint64_t read = 0;
  uint64_t taken = 0;
  bool paused = false;
  bool reading = false;
  bool stopping = false;
  std::mutex lock;
  std::condition_variable changed;
  std::thread reader;
};

namespace {

void readClusters(ReadAhead* ahead) {
  std::unique_lock<std::mutex> held(ahead->lock);
  while (true) {
    ahead->changed.wait(
        held, [&] { return ahead->stopping || (!ahead->paused && ahead->read < ahead->asked); });
    if (ahead->stopping) return;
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
}

}  // namespace

ReadAhead* startReadAhead(uint32_t depth) {
  if (depth == 0) depth = 1;
  auto* ring = static_cast<uint8_t*>(allocPages(uint64_t{depth} * LargeClusterSize));
  if (!ring) return nullptr;
  auto* ahead = new (std::nothrow) ReadAhead;
  if (!ahead) {
    freePages(ring);
    return nullptr;
  }
  ahead->depth = depth;
  ahead->ring = ring;
  ahead->offsets.resize(depth);
  ahead->clusters.resize(depth);
  ahead->reader = std::thread(readClusters, ahead);
  return ahead;
}

void stopReadAhead(ReadAhead* ahead) {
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
  ahead->changed.wait(held, [&] { return ahead->read > ahead->taken; });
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
