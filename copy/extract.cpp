#include "copy/extract.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "base/boxes.h"
#include "base/memory.h"
#include "base/messages.h"
#include "copy/copy_options.h"
#include "copy/manifest.h"
#include "copy/read_ahead.h"
#include "copy/rescue.h"
#include "disk/chain_map.h"
#include "disk/fat.h"
#include "disk/recorder_disk.h"
#include "disk/rescue_read.h"

namespace {

const CopyProgress* gHooks = nullptr;
uint32_t gReadAheadDepth = ReadAheadDepth;

constexpr uintptr_t PageAlignment = 4096;

// The copy's buffer, kept from one file's copy to the next (a copy of many small files
// maps no fresh memory for each): a cluster and a sector of the target's volume, at a
// page boundary and at a sector boundary.
struct CopyBuffer {
  uint8_t* block = nullptr;
  uint64_t size = 0;
  ~CopyBuffer() { freePages(block); }
};
CopyBuffer gBuffer;

// The buffer for sectors of unit bytes, filled with zero bytes; nullptr after the
// memory message.
uint8_t* copyBuffer(uint32_t unit) {
  uintptr_t alignment = std::max<uintptr_t>(PageAlignment, unit);
  uint64_t size = LargeClusterSize + unit + alignment;
  if (gBuffer.size < size) {
    freePages(gBuffer.block);
    gBuffer.size = 0;
    gBuffer.block = static_cast<uint8_t*>(allocPages(size));
    if (!gBuffer.block) return nullptr;
    gBuffer.size = size;
  }
  uint8_t* block = gBuffer.block;
  uint8_t* buffer =
      block + (alignment - reinterpret_cast<uintptr_t>(block) % alignment) % alignment;
  memset(buffer, 0, LargeClusterSize + unit);
  return buffer;
}

bool validCluster(uint32_t cluster) {
  const RecorderDisk& disk = recorderDisk;
  return cluster != 0 && cluster < disk.fs1ClusterCount && cluster < disk.fat1.count &&
         disk.fat1.bytes != nullptr;
}

uint64_t clusterOffset(uint32_t cluster) {
  return uint64_t{fs1ClusterSector(cluster)} * SectorSize;
}

// Bytes of a listed part's first cluster before its own.
uint64_t listedOffset(const CopyPart& part) {
  return part.clusters && part.offset < LargeClusterSize ? part.offset : 0;
}

// One cluster of the copy as the chain rules decide it before anything is read: the
// cluster read, or zeros for the rest of a rescue copy's broken chain; the message that
// stops the chain before it, and the one its chain's end gives after it.
struct Step {
  uint32_t cluster = 0;
  bool readable = true;
  int faultBefore = 0;     // 12, 28 or 11: the chain breaks here
  int faultAfter = 0;      // after a part's last cluster: 29, its chain goes on; 28, it leaves
                           // the table (the copy fails unless it is a rescue copy)
  uint32_t skip = 0;       // bytes at the cluster's start before the copy's (a listed part's
                           // first cluster)
  uint32_t useful = 0;     // bytes of the cluster that belong to the copy, after skip
  uint32_t length = 0;     // bytes counted for the progress: the cluster, or the rest of the
                           // file in whole sectors
  bool requested = false;  // its read was asked of the reader
};

// The steps of the copy's parts, one after the other, each chain followed as the copy
// follows it, without a message: the copy tells each fault when it reaches it.
class Steps {
 public:
  Steps(const CopyPart* parts, size_t count, uint32_t unit)
      : parts_(parts), count_(count), unit_(unit) {}

  // The next step; false after the last, or after a fault that ends the copy.
  bool next(Step* step) {
    while (part_ < count_ && index_ >= clusters_) {
      if (started_) ++part_;
      started_ = true;
      if (part_ >= count_) return false;
      startPart();
    }
    if (part_ >= count_ || ended_) return false;
    *step = Step{};
    const CopyPart& part = parts_[part_];
    if (part.clusters) {
      step->readable = index_ < part.clusters->size();
      step->cluster = step->readable ? (*part.clusters)[index_] : 0;
    } else {
      if (!broken_) {
        step->faultBefore = chainStopBefore(cluster_, index_, fate_);
        if (step->faultBefore != 0) {
          broken_ = true;
          ended_ = !copyOptions.rescue;
        }
      }
      step->readable = !broken_;
      step->cluster = cluster_;
    }
    step->skip = part.clusters && index_ == 0 ? part.offset : 0;
    uint32_t available = LargeClusterSize - step->skip;
    step->length = available;
    step->useful = available;
    if (remaining_ < static_cast<int64_t>(available)) {
      step->length = static_cast<uint32_t>((remaining_ + unit_ - 1) / unit_ * unit_);
      step->useful = static_cast<uint32_t>(remaining_);
    }
    remaining_ -= step->length;
    if (!part.clusters && !broken_) {
      uint32_t next = fatEntry(recorderDisk.fat1, cluster_);
      if (index_ + 1 == clusters_ && next != FatEndOfChain) {
        // The file is whole; its chain should end here.
        step->faultAfter = validCluster(next) ? 29 : 28;
        if (step->faultAfter == 28 && !copyOptions.rescue) ended_ = true;
      }
      cluster_ = next;
    }
    ++index_;
    return true;
  }

 private:
  void startPart() {
    const CopyPart& part = parts_[part_];
    index_ = 0;
    clusters_ = static_cast<uint32_t>(largeClustersOf(part.size + listedOffset(part)));
    remaining_ = static_cast<int64_t>(part.size);
    cluster_ = part.firstCluster;
    fate_ = chainFate(part.firstCluster);
    broken_ = false;
  }

  const CopyPart* parts_;
  size_t count_;
  uint32_t unit_;
  size_t part_ = 0;
  bool started_ = false;
  bool ended_ = false;
  uint32_t index_ = 0;
  uint32_t clusters_ = 0;
  int64_t remaining_ = 0;
  uint32_t cluster_ = 0;
  ChainFate fate_;
  bool broken_ = false;
};

// The target file as the clusters reach it. Writes without system caching are whole
// sectors of the target's volume from a sector boundary of the buffer: the bytes of a
// part that end inside a sector wait at the buffer's start for the next part's first
// cluster, which is put in behind them.
struct Output {
  uint8_t* buffer = nullptr;  // a cluster and a sector of the target's volume
  uint32_t unit = SectorSize;
  uint32_t held = 0;          // bytes at the buffer's start not yet written (fewer than unit)
  uint64_t offset = 0;        // bytes of the copy taken so far
  uint32_t clustersLeft = 0;  // of the whole copy
};

int writeBytes(const uint8_t* bytes, uint32_t length) {
  uint32_t done = 0;
  if (length > 0 && (sys.writeFile(currentTarget, bytes, length, &done) != 0 || done != length)) {
    return showSystemError(messageText(MsgWriteError));
  }
  return 0;
}

// Writes what the cluster added, its useful bytes at data (nullptr: zeros): on the copy's
// last cluster everything, rounded up to whole sectors; otherwise the whole sectors,
// keeping the rest for the next cluster.
int writeTaken(Output& out, const uint8_t* data, uint32_t useful, bool aligned) {
  bool last = out.clustersLeft == 0;
  if (data && out.held == 0 && aligned) {
    // Straight from the cluster's buffer, which is page-aligned.
    uint32_t length =
        last ? (useful + out.unit - 1) / out.unit * out.unit : useful / out.unit * out.unit;
    if (writeBytes(data, length) != 0) return -1;
    out.held = last ? 0 : useful - length;
    if (out.held > 0) memcpy(out.buffer, data + length, out.held);
  } else {
    if (data) {
      memcpy(out.buffer + out.held, data, useful);
    } else {
      memset(out.buffer + out.held, 0, LargeClusterSize);
    }
    uint32_t total = out.held + useful;
    uint32_t length =
        last ? (total + out.unit - 1) / out.unit * out.unit : total / out.unit * out.unit;
    if (writeBytes(out.buffer, length) != 0) return -1;
    out.held = last ? 0 : total - length;
    if (out.held > 0) memmove(out.buffer, out.buffer + length, out.held);
  }
  out.offset += useful;
  return 0;
}

// A read the reader could not make whole: told as the disk's reads tell a failed read,
// and the disk is closed as a failed read closes it. -1.
int readFailed(ReadAhead* ahead, const ReadCluster& read) {
  if (diskLost()) return showError(messageText(MsgClusterReadError));
  showSystemErrorFor(read.error, messageText(MsgClusterReadError));
  // The reader reads nothing while the disk is closed.
  pauseReadAhead(ahead);
  closeIfOpen(&recorderDisk.device);
  return -1;
}

// The cluster of a rescue copy as the reader gave it: what the whole read did not give
// is read again sector by sector, the reader paused meanwhile, and the sectors that stay
// unreadable are holes of the copy. 0, or -1 after the message (the disk stopped
// answering).
int rescueRead(ReadAhead* ahead, const Step& step, ReadCluster& read, const Output& out) {
  static std::vector<uint32_t> unreadable;
  uint32_t sectors = (step.skip + step.useful + SectorSize - 1) / SectorSize;
  if (!read.whole) pauseReadAhead(ahead);
  int result = rescueAfterWholeRead(fs1ClusterSector(step.cluster), sectors, read.bytes, read.whole,
                                    read.done, &unreadable);
  if (!read.whole) resumeReadAhead(ahead);
  if (result != 0) return -1;
  for (uint32_t sector : unreadable) {
    uint32_t start = std::max(sector * SectorSize, step.skip);
    uint32_t end = std::min(sector * SectorSize + SectorSize, step.skip + step.useful);
    if (end > start) addHole(out.offset + (start - step.skip), end - start);
  }
  return 0;
}

// The steps of the copy in order, their clusters read ahead. 0, or -1 after the reason
// was told (none for an abort: stopped is then set).
int writeSteps(Steps& steps, Output& out, ReadAhead* ahead, bool* stopped) {
  std::deque<Step> pending;
  bool more = true;
  while (true) {
    // Plan ahead as far as there are buffers to read into, asking in order.
    while (more && pending.size() < 2 * size_t{ReadAheadDepth}) {
      Step step;
      more = steps.next(&step);
      if (more) pending.push_back(step);
    }
    for (Step& step : pending) {
      if (!step.readable || step.faultBefore != 0 || step.requested) continue;
      if (!requestCluster(ahead, clusterOffset(step.cluster))) break;
      step.requested = true;
    }
    if (pending.empty()) return 0;
    Step step = pending.front();
    pending.pop_front();

    if (step.faultBefore != 0) {
      showError(messageText(step.faultBefore));
      if (!copyOptions.rescue) return -1;
    }
    const uint8_t* data = nullptr;
    if (step.requested) {
      ReadCluster read = takeCluster(ahead);
      // The user stopped the copy while it waited for the disk.
      if (read.givenUp) {
        *stopped = true;
        return -1;
      }
      if (copyOptions.rescue) {
        if (rescueRead(ahead, step, read, out) != 0) return -1;
      } else if (!read.whole) {
        return readFailed(ahead, read);
      }
      data = read.bytes + step.skip;
    } else {
      // The rest of a broken chain of a rescue copy: zeros, and a hole.
      addHole(out.offset, step.useful);
    }
    if (manifestWanted()) {
      static const uint8_t Zeros[LargeClusterSize] = {};
      addManifestBytes(data ? data : Zeros, step.useful);
    }
    out.clustersLeft -= 1;
    int written = writeTaken(out, data, step.useful, step.skip % out.unit == 0);
    if (step.requested) releaseCluster(ahead);
    if (written != 0) return -1;
    if (step.faultAfter != 0) {
      showError(messageText(step.faultAfter));
      if (step.faultAfter == 28 && !copyOptions.rescue) return -1;
    }
    if (gHooks && gHooks->clusterWritten(step.length) < 0) {
      *stopped = true;
      return -1;
    }
  }
}

// The clusters of every part, or -1 after MsgUnexpectedEndOfChain when their count cannot be a
// chain's: a count cut to 32 bits would end the copy early and pass a short file as
// whole.
int64_t countClusters(const CopyPart* parts, size_t count) {
  uint64_t total = 0;
  for (size_t i = 0; i < count; ++i) {
    total += largeClustersOf(parts[i].size + listedOffset(parts[i]));
    if (total > UINT32_MAX) return showError(messageText(MsgUnexpectedEndOfChain));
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

void setReadAheadDepth(uint32_t depth) {
  gReadAheadDepth = depth == 0 ? ReadAheadDepth : depth;
}

int extractFile(const NodeInfo& info, const char* progressText, const char* targetPath) {
  CopyPart part = chainPart(info);
  return extractParts(&part, 1, info, progressText, targetPath);
}

int extractParts(const CopyPart* parts, size_t count, const NodeInfo& whole,
                 const char* progressText, const char* targetPath) {
  if (copyOptions.rescue) beginRescueFile();
  // A copy the manifest could not list would pass for one it checked.
  if (manifestWanted() && beginManifestFile() != 0) return showError(messageText(MsgSha256Failed));
  int64_t clusters = countClusters(parts, count);
  if (clusters < 0) return -1;
  // The buffer starts at a page boundary, as the system copies fastest, and at a sector
  // boundary of the target's volume, as writes without system caching need.
  Output out;
  out.unit = targetSectorSize();
  out.buffer = copyBuffer(out.unit);
  if (!out.buffer) return -1;
  out.clustersLeft = static_cast<uint32_t>(clusters);
  // A small file needs no more buffers than it has clusters.
  uint32_t depth = static_cast<uint32_t>(std::min<int64_t>(gReadAheadDepth, clusters));
  ReadAhead* ahead = clusters != 0 ? startReadAhead(depth) : nullptr;
  if (clusters != 0 && !ahead) return -1;
  if (clusters != 0 && gHooks) gHooks->beginFile(out.clustersLeft, progressText);
  Steps steps(parts, count, out.unit);
  bool stopped = false;
  int result = clusters != 0 ? writeSteps(steps, out, ahead, &stopped) : 0;
  stopReadAhead(ahead, !stopped);
  if (result != 0) return -1;
  // A copy whose digest could not be taken is not whole: it would be listed unchecked.
  if (manifestWanted() && endManifestFile() != 0) return showError(messageText(MsgSha256Failed));

  // Cut to the exact size and stamp on an ordinary handle.
  if (closeCurrentTarget() != 0) return -1;
  currentTarget = sys.reopenTarget(targetWritePath());
  if (currentTarget == NoHandle)
    return showSystemError(messageText(MsgOpenForWriteError), targetPath);
  if (sys.setFileEnd(currentTarget, whole.size) != 0)
    return showSystemError(messageText(MsgWriteError));
  // A date that does not convert (year 0: a copy without a date) leaves the times as
  // the system set them.
  sys.setFileTimes(currentTarget, nodeLocalTime(whole));
  return 0;
}
