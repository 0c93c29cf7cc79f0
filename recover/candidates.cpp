#include "recover/candidates.h"

#include <algorithm>
#include <cstring>

#include "base/memory.h"
#include "base/progress.h"
#include "disk/fat.h"
#include "disk/recorder_disk.h"
#include "disk/rescue_read.h"
#include "recover/mpeg_pack.h"

namespace {

constexpr uint32_t PacksPerCluster = LargeClusterSize / PackSize;

}  // namespace

uint16_t Candidate::tailPacks() const {
  if (!hasTail()) return 0;
  return static_cast<uint16_t>(PacksPerCluster - tailStart);
}

uint64_t Candidate::tailStep() const {
  uint64_t least = packTicks(tailRate);
  uint16_t packs = tailPacks();
  if (packs < 2) return least;
  return std::max(least, clockDelta(tailFirst, tailLast) / (packs - 1u));
}

bool packContinues(uint64_t lastClock, uint32_t lastRate, uint64_t clock, uint32_t rate) {
  if (rate != lastRate) return false;
  uint64_t step = clockDelta(lastClock, clock);
  return step >= minPackStep(rate) && step <= MaxPackStep;
}

bool profileCluster(uint32_t cluster, const uint8_t* bytes, Candidate* out) {
  PackHeader header;
  bool ends = false;
  if (!readPack(bytes, &header, &ends)) return false;
  *out = Candidate{};
  out->cluster = cluster;
  out->headFirst = out->headLast = header.scr;
  out->headRate = header.muxRate;
  // The run being followed: where it started, its first clock and its last pack.
  uint32_t runStart = 0;
  uint64_t runFirst = header.scr;
  uint64_t last = header.scr;
  uint32_t rate = header.muxRate;
  bool inHead = true;
  bool runOpen = !ends;  // an end code closes the run after its pack
  uint32_t pack = 1;
  for (; pack < PacksPerCluster; ++pack) {
    bool packEnds = false;
    bool valid = readPack(bytes + pack * PackSize, &header, &packEnds);
    if (valid && runOpen && packContinues(last, rate, header.scr, header.muxRate)) {
      last = header.scr;
      runOpen = !packEnds;
      if (inHead) out->headLast = last;
      continue;
    }
    // The run ends before this pack.
    if (inHead) {
      out->headPacks = static_cast<uint16_t>(pack);
      inHead = false;
    }
    runOpen = valid && !packEnds;
    runStart = pack;
    runFirst = last = header.scr;
    rate = header.muxRate;
    if (!valid) runOpen = false;
  }
  if (inHead) {
    out->headPacks = static_cast<uint16_t>(PacksPerCluster);
    out->tailStart = 0;
  } else {
    // The last run reaches the end when its packs go on to the cluster's last; a run
    // cut by an invalid last pack does not.
    bool lastValid = readPack(bytes + (PacksPerCluster - 1) * PackSize, &header, nullptr);
    if (lastValid && runStart < PacksPerCluster) {
      out->tailStart = static_cast<uint16_t>(runStart);
      out->tailFirst = runFirst;
      out->tailLast = last;
      out->tailRate = rate;
    }
  }
  if (out->whole()) {
    out->tailFirst = out->headFirst;
    out->tailLast = out->headLast;
    out->tailRate = out->headRate;
  }
  return true;
}

bool ImageData::hole(uint64_t offset, uint32_t size) {
  if (offset >= end_ && diskDataRange(offset, &start_, &end_) != 0) {
    start_ = offset;
    end_ = UINT64_MAX;
  }
  return start_ >= offset + size;
}

void scanCandidates(const SearchSet& set, const char* progressText, CandidateScan* scan) {
  *scan = CandidateScan{};
  const RecorderDisk& disk = recorderDisk;
  auto limit = static_cast<uint32_t>(std::min<size_t>(set.clusters.size(), disk.fs1ClusterCount));
  uint32_t total = 0;
  for (uint32_t cluster = 2; cluster < limit; ++cluster)
    total += set.has(cluster);
  auto* bytes = static_cast<uint8_t*>(allocPages(LargeClusterSize));
  if (!bytes) {
    scan->aborted = true;
    return;
  }
  openSingleProgress(total, progressText);
  DeadRun dead;
  ImageData data;
  for (uint32_t cluster = 2; cluster < limit && !dead.stopped; ++cluster) {
    if (!set.has(cluster)) continue;
    scan->searched += 1;
    uint64_t offset = fs1ClusterOffset(cluster);
    uint32_t read = 0;
    if (data.hole(offset, PackSize)) {
      // A hole: zeros, no pack.
      scan->holes += 1;
    } else {
      int first = readSectorsQuietly(offset, bytes, PackSize);
      read += PackSize;
      Candidate candidate;
      PackHeader header;
      if (first < 0) {
        scan->unreadable += 1;
        dead.dead();
      } else if (first > 0) {
        scan->unreadable += 1;
        dead.readable();
      } else {
        dead.readable();
        if (readPack(bytes, &header, nullptr)) {
          int rest =
              readSectorsQuietly(offset + PackSize, bytes + PackSize, LargeClusterSize - PackSize);
          read += LargeClusterSize - PackSize;
          profileCluster(cluster, bytes, &candidate);
          if (rest != 0) {
            // Only the first pack is known: the cluster ends every run there.
            scan->unreadable += 1;
            candidate.headPacks = 1;
            candidate.headLast = candidate.headFirst;
            candidate.tailStart = Candidate::NoTail;
            candidate.damaged = true;
          }
          scan->candidates.push_back(candidate);
        }
      }
    }
    scan->bytesRead += read;
    if (singleClusterWritten(read) < 0) {
      scan->aborted = true;
      break;
    }
  }
  scan->stopped = dead.stopped;
  if (!scan->aborted && !scan->stopped) markFileFinished();
  closeSingleProgress();
  freePages(bytes);
  scan->candidates.shrink_to_fit();
}
