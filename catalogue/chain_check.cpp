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

// Clusters of a chain that runs into a loop, before it repeats itself. Every link of
// the chain from first on is known to be valid.
uint64_t clustersBeforeRepeat(uint32_t first) {
  const FatTable& fat = recorderDisk.fat1;
  auto next = [&](uint32_t cluster) { return fatEntry(fat, cluster); };
  uint32_t slow = next(first);
  uint32_t fast = next(next(first));
  while (slow != fast) {
    slow = next(slow);
    fast = next(next(fast));
  }
  uint64_t lead = 0;
  for (slow = first; slow != fast; ++lead) {
    slow = next(slow);
    fast = next(fast);
  }
  uint64_t cycle = 1;
  for (fast = next(slow); slow != fast; ++cycle)
    fast = next(fast);
  return lead + cycle;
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

ChainCapacity chainCapacity(uint32_t firstCluster) {
  const FatTable& fat = recorderDisk.fat1;
  if (!fat.bytes) return {false, 0};
  uint32_t limit = fat1Limit();
  auto valid = [&](uint32_t cluster) { return cluster != 0 && cluster < limit; };
  uint32_t cluster = firstCluster;
  if (cluster != FatEndOfChain && !valid(cluster)) return {false, 0};
  uint64_t clusters = 0;
  while (cluster != FatEndOfChain) {
    // A chain longer than the table has clusters has run into a loop.
    if (clusters >= limit) return {false, clustersBeforeRepeat(firstCluster) * LargeClusterSize};
    uint32_t next = fatEntry(fat, cluster);
    if (next != FatEndOfChain && !valid(next)) return {false, clusters * LargeClusterSize};
    ++clusters;
    cluster = next;
  }
  return {true, clusters * LargeClusterSize};
}

void checkChain(NodeInfo* info) {
  ChainCapacity capacity = chainCapacity(info->firstCluster);
  if (!capacity.ok || info->size > capacity.bytes) markChainError(info, capacity.bytes);
}

int matchRecording(const char* fileName, NodeInfo* info) {
  if (!recordingTable.entries || settings.nameVariant == 1) return -1;
  for (uint32_t i = 0; i < recordingTable.count; ++i) {
    const RecordingEntry& entry = recordingTable.entries[i];
    if (strcmp(entry.fileName, fileName) != 0) continue;
    if (info->size == entry.size) return static_cast<int>(i);
    ChainCapacity capacity = chainCapacity(info->firstCluster);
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
