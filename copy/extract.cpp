#include "copy/extract.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "copy/copy_options.h"
#include "copy/manifest.h"
#include "copy/rescue.h"
#include "disk/chain_map.h"
#include "disk/fat.h"
#include "disk/recorder_disk.h"
#include "disk/rescue_read.h"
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

// The target file as the clusters reach it. Writes without system caching are whole
// sectors of the target's volume from a sector boundary of the buffer: the bytes of a
// part that end inside a sector wait at the buffer's start for the next part's first
// cluster, which is read in behind them.
struct Output {
  uint8_t* buffer = nullptr;  // a cluster and a sector of the target's volume
  uint32_t unit = SectorSize;
  uint32_t held = 0;          // bytes at the buffer's start not yet written (fewer than unit)
  uint64_t offset = 0;        // bytes of the copy taken so far
  uint32_t clustersLeft = 0;  // of the whole copy
};

// The cluster read to out.buffer + out.held: its first useful bytes belong to the copy.
// Unreadable sectors of a rescue copy are holes of the copy at their offsets.
int readCluster(Output& out, uint32_t cluster, uint32_t useful) {
  uint8_t* at = out.buffer + out.held;
  if (!copyOptions.rescue) return readLargeCluster(fs1ClusterSector(cluster), at);
  static std::vector<uint32_t> unreadable;
  uint32_t sectors = (useful + SectorSize - 1) / SectorSize;
  if (rescueReadLargeCluster(fs1ClusterSector(cluster), sectors, at, &unreadable) != 0) return -1;
  for (uint32_t sector : unreadable) {
    uint32_t start = sector * SectorSize;
    addHole(out.offset + start, std::min(SectorSize, useful - start));
  }
  return 0;
}

// A cluster of a rescue copy that its broken chain cannot give: zeros, and a hole.
void zeroCluster(Output& out, uint32_t useful) {
  memset(out.buffer + out.held, 0, LargeClusterSize);
  addHole(out.offset, useful);
}

// Writes what the cluster added: on the copy's last cluster everything, rounded up to
// whole sectors; otherwise the whole sectors, keeping the rest for the next cluster.
int writeTaken(Output& out, uint32_t useful) {
  uint32_t total = out.held + useful;
  bool last = out.clustersLeft == 0;
  uint32_t length =
      last ? (total + out.unit - 1) / out.unit * out.unit : total / out.unit * out.unit;
  uint32_t done = 0;
  if (length > 0 &&
      (sys.writeFile(currentTarget, out.buffer, length, &done) != 0 || done != length)) {
    return showSystemError(messageText(83));
  }
  out.held = last ? 0 : total - length;
  if (out.held > 0) memmove(out.buffer, out.buffer + length, out.held);
  out.offset += useful;
  return 0;
}

// Adds the next cluster of the part to the target file: read from the disk, or zeros
// when readable is false (the rest of a broken chain in a rescue copy). remaining is
// what the part still holds. 0, or -1 after the reason was told.
int addCluster(Output& out, uint32_t cluster, bool readable, int64_t& remaining,
               uint32_t* written) {
  uint32_t length = LargeClusterSize;
  uint32_t useful = LargeClusterSize;
  if (remaining < static_cast<int64_t>(LargeClusterSize)) {
    length = static_cast<uint32_t>((remaining + out.unit - 1) / out.unit * out.unit);
    useful = static_cast<uint32_t>(remaining);
  }
  if (!readable) {
    zeroCluster(out, useful);
  } else if (readCluster(out, cluster, useful) != 0) {
    return -1;
  }
  if (copyOptions.manifest) addManifestBytes(out.buffer + out.held, useful);
  out.clustersLeft -= 1;
  if (writeTaken(out, useful) != 0) return -1;
  remaining -= length;
  *written = length;
  return 0;
}

// Follows the part's chain from its first cluster for clusters clusters, adding each
// to the target file. A broken chain fails the copy; a rescue copy keeps what came
// before the break and holds zeros for the rest of the part. 0, or -1 after the reason
// was told (none for an abort).
int writeChain(const CopyPart& part, uint32_t clusters, Output& out) {
  ChainFate fate = chainFate(part.firstCluster);
  uint32_t cluster = part.firstCluster;
  bool broken = false;
  int64_t remaining = static_cast<int64_t>(part.size);
  for (uint32_t i = 0; i < clusters; ++i) {
    if (!broken) {
      if (int fault = chainStopBefore(cluster, i, fate)) {
        showError(messageText(fault));
        if (!copyOptions.rescue) return -1;
        broken = true;
      }
    }
    uint32_t written = 0;
    if (addCluster(out, cluster, !broken, remaining, &written) != 0) return -1;
    if (!broken) {
      uint32_t next = fatEntry(recorderDisk.fat1, cluster);
      if (i + 1 == clusters && next != FatEndOfChain) {
        // The file is whole; its chain should end here.
        if (!validCluster(next)) {
          showError(messageText(28));
          if (!copyOptions.rescue) return -1;
        } else {
          showError(messageText(29));
        }
      }
      cluster = next;
    }
    if (gHooks && gHooks->clusterWritten(written) < 0) return -1;
  }
  return 0;
}

// The listed clusters of the part, one after the other. A list shorter than the part's
// size is a bug of its maker; the rest is left as zeros.
int writeListed(const CopyPart& part, uint32_t clusters, Output& out) {
  int64_t remaining = static_cast<int64_t>(part.size);
  for (uint32_t i = 0; i < clusters; ++i) {
    bool listed = i < part.clusters->size();
    uint32_t written = 0;
    if (addCluster(out, listed ? (*part.clusters)[i] : 0, listed, remaining, &written) != 0)
      return -1;
    if (gHooks && gHooks->clusterWritten(written) < 0) return -1;
  }
  return 0;
}

// The clusters of every part, or -1 after message 12 when their count cannot be a
// chain's: a count cut to 32 bits would end the copy early and pass a short file as
// whole.
int64_t countClusters(const CopyPart* parts, size_t count) {
  uint64_t total = 0;
  for (size_t i = 0; i < count; ++i) {
    total += largeClustersOf(parts[i].size);
    if (total > UINT32_MAX) return showError(messageText(12));
  }
  return static_cast<int64_t>(total);
}

}  // namespace

void installCopyProgress(const CopyProgress* hooks) {
  gHooks = hooks;
}

const CopyProgress* installedCopyProgress() {
  return gHooks;
}

int extractFile(const NodeInfo& info, const char* progressText, const char* targetPath) {
  CopyPart part = chainPart(info);
  return extractParts(&part, 1, info, progressText, targetPath);
}

int extractParts(const CopyPart* parts, size_t count, const NodeInfo& whole,
                 const char* progressText, const char* targetPath) {
  if (copyOptions.rescue) beginRescueFile();
  // A copy the manifest could not list would pass for one it checked.
  if (copyOptions.manifest && beginManifestFile() != 0) return showError(messageText(39));
  int64_t clusters = countClusters(parts, count);
  if (clusters < 0) return -1;
  // The buffer starts at a page boundary, as the system copies fastest, and at a sector
  // boundary of the target's volume, as writes without system caching need.
  Output out;
  out.unit = targetSectorSize();
  uintptr_t alignment = std::max<uintptr_t>(PageAlignment, out.unit);
  auto* block = static_cast<uint8_t*>(allocPages(LargeClusterSize + out.unit + alignment));
  if (!block) return -1;
  out.buffer = block + (alignment - reinterpret_cast<uintptr_t>(block) % alignment) % alignment;
  out.clustersLeft = static_cast<uint32_t>(clusters);
  if (clusters != 0 && gHooks) gHooks->beginFile(out.clustersLeft, progressText);
  int result = 0;
  for (size_t i = 0; i < count && result == 0; ++i) {
    auto partClusters = static_cast<uint32_t>(largeClustersOf(parts[i].size));
    result = parts[i].clusters ? writeListed(parts[i], partClusters, out)
                               : writeChain(parts[i], partClusters, out);
  }
  freePages(block);
  if (result != 0) return -1;

  // Cut to the exact size and stamp on an ordinary handle.
  if (closeCurrentTarget() != 0) return -1;
  currentTarget = sys.reopenTarget(targetWritePath());
  if (currentTarget == NoHandle) return showSystemError(messageText(82), targetPath);
  if (sys.setFileEnd(currentTarget, whole.size) != 0) return showSystemError(messageText(83));
  // A date that does not convert (year 0: a copy without a date) leaves the times as
  // the system set them.
  sys.setFileTimes(currentTarget, nodeLocalTime(whole));
  return 0;
}
