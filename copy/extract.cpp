#include "copy/extract.h"

#include <algorithm>

#include "disk/fat.h"
#include "disk/recorder_disk.h"
#include "settings/messages.h"
#include "shell/boxes.h"
#include "shell/memory.h"

namespace {

const CopyProgress* gHooks = nullptr;

constexpr uintptr_t PageAlignment = 4096;

bool validCluster(uint32_t cluster) {
  const RecorderDisk& disk = recorderDisk;
  return cluster != 0 && cluster < disk.fs1ClusterCount && cluster < disk.fat1.count &&
         disk.fat1.bytes != nullptr;
}

// Follows the chain from firstCluster for clusters clusters, writing each to the
// current target file. 0, or -1 after the reason was told (none for an abort).
int writeClusters(const NodeInfo& info, uint32_t clusters, uint8_t* buffer) {
  // Writes without system caching are whole sectors of the target's volume.
  const int64_t unit = targetSectorSize();
  uint32_t cluster = info.firstCluster;
  int64_t remaining = static_cast<int64_t>(info.size);
  for (uint32_t i = 0; i < clusters; ++i) {
    if (cluster == FatEndOfChain) return showError(messageText(12));
    if (!validCluster(cluster)) return showError(messageText(28));
    if (fatEntry(recorderDisk.fat1, cluster) == FatFree) return showError(messageText(11));
    uint32_t length = LargeClusterSize;
    if (remaining < static_cast<int64_t>(LargeClusterSize)) {
      length = static_cast<uint32_t>((remaining + unit - 1) / unit * unit);
    }
    if (readLargeCluster(fs1ClusterSector(cluster), buffer) != 0) return -1;
    uint32_t done = 0;
    if (sys.writeFile(currentTarget, buffer, length, &done) != 0 || done != length) {
      return showSystemError(messageText(83));
    }
    remaining -= length;
    cluster = fatEntry(recorderDisk.fat1, cluster);
    if (cluster != FatEndOfChain && !validCluster(cluster)) return showError(messageText(28));
    if (i + 1 == clusters && cluster != FatEndOfChain) showError(messageText(29));
    if (gHooks && gHooks->clusterWritten(length) < 0) return -1;
  }
  return 0;
}

}  // namespace

void installCopyProgress(const CopyProgress* hooks) {
  gHooks = hooks;
}

const CopyProgress* installedCopyProgress() {
  return gHooks;
}

int extractFile(const NodeInfo& info, const char* progressText, const char* targetPath) {
  // The buffer starts at a page boundary, as the system copies fastest, and at a sector
  // boundary of the target's volume, as writes without system caching need.
  uintptr_t alignment = std::max<uintptr_t>(PageAlignment, targetSectorSize());
  auto* block = static_cast<uint8_t*>(allocPages(LargeClusterSize + alignment));
  if (!block) return -1;
  auto* buffer = block + (alignment - reinterpret_cast<uintptr_t>(block) % alignment) % alignment;
  uint64_t count = info.size / LargeClusterSize + (info.size % LargeClusterSize != 0);
  if (count > UINT32_MAX) {
    // No chain of a 32-bit table holds that many clusters; a count cut to 32 bits
    // would end the copy early and pass a short file as whole.
    freePages(block);
    return showError(messageText(12));
  }
  auto clusters = static_cast<uint32_t>(count);
  if (clusters != 0 && gHooks) gHooks->beginFile(clusters, progressText);
  int result = writeClusters(info, clusters, buffer);
  freePages(block);
  if (result != 0) return -1;

  // Cut to the exact size and stamp on an ordinary handle.
  if (closeCurrentTarget() != 0) return -1;
  currentTarget = sys.reopenTarget(targetWritePath());
  if (currentTarget == NoHandle) return showSystemError(messageText(82), targetPath);
  if (sys.setFileEnd(currentTarget, info.size) != 0) return showSystemError(messageText(83));
  // A date that does not convert leaves the times as the system set them.
  sys.setFileTimes(currentTarget, nodeLocalTime(info));
  return 0;
}
