/*
 * Walks the free clusters of FAT 1 in ascending order and records those that open with a valid
 * pack header, with the clock time they span. A first pass counts the free clusters for the
 * progress total; a second reads them. Where two free clusters adjoin, the read at the end of one
 * also brings the start of the next, carried over in a buffer.
 */
#include "recover/candidates.h"

#include <algorithm>
#include <cstring>

#include "base/progress.h"
#include "disk/recorder_disk.h"
#include "recover/mpeg_pack.h"

namespace {

// A cluster whose packs span more time than this holds no one stream.
constexpr uint64_t MaxSpan = 60 * ClockRate;

// Cluster 1 starts at fs1DataStart, so cluster 3 lies two clusters after it. The 64-bit operands
// keep the product from wrapping.
uint64_t clusterOffset(uint32_t cluster) {
  return (uint64_t{recorderDisk.fs1DataStart} + uint64_t{cluster - 1} * LargeClusterSectors) *
         SectorSize;
}

}  // namespace

bool candidateOf(uint32_t cluster, const uint8_t* first, const uint8_t* last, Candidate* out) {
  PackHeader head;
  if (!readPackHeader(first, PackSize, &head)) return false;
  out->cluster = cluster;
  out->clockAndRate = (head.scr & ((uint64_t{1} << 42) - 1)) | uint64_t{head.muxRate} << 42;
  out->span = Candidate::NoSpan;
  PackHeader tail;
  // The order is tested first because the unsigned difference would wrap if the clock ran
  // backwards; the span then stays NoSpan.
  if (last && readPackHeader(last, PackSize, &tail) && tail.scr >= head.scr &&
      tail.scr - head.scr <= MaxSpan) {
    out->span = static_cast<uint32_t>(tail.scr - head.scr);
  }
  return true;
}

void scanCandidates(const char* progressText, CandidateScan* scan) {
  *scan = CandidateScan{};
  const RecorderDisk& disk = recorderDisk;
  if (!disk.fat1.bytes) return;
  uint32_t limit = std::min(disk.fs1ClusterCount, disk.fat1.count);
  // The range test makes asking about cluster + 1 valid at the last cluster too.
  auto isFree = [&](uint32_t cluster) {
    return cluster >= 2 && cluster < limit && fatEntry(disk.fat1, cluster) == FatFree;
  };
  for (uint32_t cluster = 2; cluster < limit; ++cluster)
    scan->freeClusters += isFree(cluster);
  openSingleProgress(scan->freeClusters, progressText);
  // The last pack of a cluster and the first of the next, as one read brings them.
  uint8_t boundary[2 * PackSize];
  bool firstRead = false;  // boundary's second half holds the next free cluster's first pack
  for (uint32_t cluster = 2; cluster < limit; ++cluster) {
    if (!isFree(cluster)) {
      firstRead = false;
      continue;
    }
    uint32_t read = 0;
    bool readable = true;
    uint8_t* first = boundary + PackSize;
    if (!firstRead) {
      readable = readDiskQuietly(clusterOffset(cluster), first, PackSize) == 0;
      read += PackSize;
    }
    // Cleared before the header test, so that only a successful joint read below sets it again.
    firstRead = false;
    Candidate candidate;
    PackHeader head;
    if (readable && readPackHeader(first, PackSize, &head)) {
      // This cluster's last pack, and the next one's first when that is free too.
      bool nextFree = isFree(cluster + 1);
      uint8_t last[2 * PackSize];
      uint32_t size = nextFree ? 2 * PackSize : PackSize;
      uint64_t end = clusterOffset(cluster) + LargeClusterSize - PackSize;
      bool lastRead = readDiskQuietly(end, last, size) == 0;
      read += size;
      // A failed read costs only the span: the candidate is kept with NoSpan.
      candidateOf(cluster, first, lastRead ? last : nullptr, &candidate);
      scan->candidates.push_back(candidate);
      if (lastRead && nextFree) {
        memcpy(boundary + PackSize, last + PackSize, PackSize);
        firstRead = true;
      }
    } else if (!readable) {
      scan->unreadable += 1;
    }
    scan->bytesRead += read;
    // One step per free cluster, even when read is 0 because the carried-over pack had no valid
    // header.
    if (singleClusterWritten(read) < 0) {
      scan->aborted = true;
      break;
    }
  }
  if (!scan->aborted) markFileFinished();
  closeSingleProgress();
  scan->candidates.shrink_to_fit();
}
