// Root files against MME.DB: the match by file name, and the size checks against the
// database and against the file's FAT 1 chain (the e1 and e2 marks, each announced
// once per program run).
#include <cstring>

#include "catalogue/recording_db.h"
#include "disk/recorder_disk.h"
#include "settings/messages.h"
#include "settings/settings.h"
#include "shell/boxes.h"

namespace {

bool gSizeMismatchShown = false;
bool gChainErrorShown = false;

uint32_t fat1Limit() {
  const RecorderDisk& disk = recorderDisk;
  return disk.fs1ClusterCount < disk.fat1.count ? disk.fs1ClusterCount : disk.fat1.count;
}

// The distinct clusters of the chain from first when it comes back to one of them
// within its first steps + 1 clusters (the first steps links known to be valid); 0 when
// it does not. Floyd's walk meets within steps steps on any such loop.
uint64_t clustersBeforeRepeat(uint32_t first, uint64_t steps) {
  const FatTable& fat = recorderDisk.fat1;
  uint32_t limit = fat1Limit();
  auto next = [&](uint32_t cluster) -> uint32_t {
    if (cluster == FatEndOfChain || cluster == 0 || cluster >= limit) return FatEndOfChain;
    return fatEntry(fat, cluster);
  };
  uint32_t slow = first;
  uint32_t fast = first;
  for (uint64_t step = 0;; ++step) {
    if (step >= steps) return 0;
    slow = next(slow);
    fast = next(next(fast));
    if (fast == FatEndOfChain) return 0;
    if (slow == fast) break;
  }
  uint64_t lead = 0;
  for (slow = first; slow != fast; ++lead) {
    slow = next(slow);
    fast = next(fast);
  }
  uint64_t cycle = 1;
  for (fast = next(slow); slow != fast; ++cycle)
    fast = next(fast);
  return lead + cycle <= steps ? lead + cycle : 0;
}

void markChainError(NodeInfo* info, uint64_t bytes) {
  // The size never grows: a chain may hold more than its file.
  if (bytes < info->size) info->size = bytes;
  info->kind = KindChainError;
  if (!gChainErrorShown) {
    gChainErrorShown = true;
    showError(messageText(138), messageText(139), messageText(152));
  }
}

}  // namespace

void resetRecordingWarnings() {
  gSizeMismatchShown = false;
  gChainErrorShown = false;
}

ChainCapacity chainCapacity(uint32_t firstCluster, uint64_t size) {
  const FatTable& fat = recorderDisk.fat1;
  if (!fat.bytes) return {false, 0};
  uint32_t limit = fat1Limit();
  auto valid = [&](uint32_t cluster) { return cluster != 0 && cluster < limit; };
  // The walk looks at the clusters the size needs and one more: enough to tell whether
  // the chain holds the file and ends, so a scan costs what the files hold.
  uint64_t needed = largeClustersOf(size);
  uint64_t steps = needed + 1 < limit ? needed + 1 : limit;
  uint32_t cluster = firstCluster;
  if (cluster != FatEndOfChain && !valid(cluster)) return {false, 0};
  uint64_t clusters = 0;
  while (cluster != FatEndOfChain) {
    if (clusters >= steps) {
      // More links than the walk looks at: a loop among them is an error; without one
      // the chain holds more than the file needs.
      uint64_t beforeRepeat = clustersBeforeRepeat(firstCluster, steps);
      if (beforeRepeat) return {false, beforeRepeat * LargeClusterSize};
      return {true, clusters * LargeClusterSize};
    }
    uint32_t next = fatEntry(fat, cluster);
    if (next != FatEndOfChain && !valid(next)) return {false, clusters * LargeClusterSize};
    ++clusters;
    cluster = next;
  }
  return {true, clusters * LargeClusterSize};
}

ChainCapacity fileCapacity(const NodeInfo& info) {
  // An empty file needs no cluster: without a first cluster it is sound.
  if (info.size == 0 && info.firstCluster == 0) return {true, 0};
  return chainCapacity(info.firstCluster, info.size);
}

void checkChain(NodeInfo* info) {
  ChainCapacity capacity = fileCapacity(*info);
  if (!capacity.ok || info->size > capacity.bytes) markChainError(info, capacity.bytes);
}

int matchRecording(const char* fileName, NodeInfo* info) {
  if (!recordingTable.entries || settings.nameVariant == 1) return -1;
  for (uint32_t i = 0; i < recordingTable.count; ++i) {
    const RecordingEntry& entry = recordingTable.entries[i];
    if (strcmp(entry.fileName, fileName) != 0) continue;
    if (info->size == entry.size) return static_cast<int>(i);
    ChainCapacity capacity = fileCapacity(*info);
    if (capacity.ok && info->size <= capacity.bytes) {
      info->kind = KindSizeMismatch;
      if (!gSizeMismatchShown) {
        gSizeMismatchShown = true;
        showError(messageText(141), messageText(142), messageText(143));
      }
    } else {
      markChainError(info, capacity.bytes);
    }
    return static_cast<int>(i);
  }
  return -1;
}
