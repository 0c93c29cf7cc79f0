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

namespace {

// Follows a cluster's packs run by run, from its first: the first run is the candidate's
// head, one that reaches the cluster's end its tail.
class ClusterRuns {
 public:
  // The cluster's first pack is read into header (ends: it ends the stream).
  ClusterRuns(uint32_t cluster, const uint8_t* bytes, const PackHeader& header, bool ends,
              Candidate* out)
      : out_(out), header_(header), rate_(header.muxRate), runOpen_(!ends) {
    *out = Candidate{};
    out->cluster = cluster;
    out->headRate = header.muxRate;
    clocks_[0] = header.scr;
    content_.start();
    content_.feed(bytes, 0);
  }

  // The cluster's next pack.
  void follow(const uint8_t* at, uint32_t pack) {
    bool packEnds = false;
    bool valid = readPack(at, &header_, &packEnds);
    clocks_[pack] = header_.scr;
    if (valid && runOpen_ &&
        packContinues(clocks_[pack - 1], rate_, header_.scr, header_.muxRate)) {
      RunStep step = content_.feed(at, pack);
      if (step.goesOn) {
        runOpen_ = !packEnds;
        return;
      }
      // Its content does not go on: the run ends where the content still did, and a new
      // one starts where the step says.
      if (inHead_) endHead(step.lastKept + 1);
      startRun(at, pack, step.restartAt, step.restartAt == pack && !packEnds);
      return;
    }
    // The run ends before this pack; a valid one starts the next.
    if (inHead_) endHead(pack);
    startRun(at, pack, pack, valid && !packEnds);
  }

  // After the cluster's last pack: its head, and its tail where the last run reaches the
  // end.
  void finish() {
    if (inHead_) {
      endHead(PacksPerCluster);
      // One run throughout, unless the stream's end code closed it in the last pack.
      if (runOpen_) out_->tailStart = 0;
    } else if (runOpen_ && runStart_ < PacksPerCluster) {
      // The last run reaches the end when its packs go on to the cluster's last and no
      // end code closed it.
      out_->tailStart = static_cast<uint16_t>(runStart_);
      out_->tailFirst = clocks_[runStart_];
      out_->tailLast = clocks_[PacksPerCluster - 1];
      out_->tailRate = rate_;
    }
    if (out_->whole()) {
      out_->tailFirst = out_->headFirst;
      out_->tailLast = out_->headLast;
      out_->tailRate = out_->headRate;
    }
    if (out_->hasTail()) out_->tailCut = content_.endEvidence();
  }

 private:
  void endHead(uint32_t packs) {
    out_->headPacks = static_cast<uint16_t>(packs);
    out_->headFirst = clocks_[0];
    out_->headLast = clocks_[packs - 1];
    out_->headCut = content_.startEvidence();
    out_->startsStream = out_->headFirst <= MaxStartClock && content_.videoOpens();
    inHead_ = false;
  }

  // A new run from pack start (at: the pack of index pack); open: a pack may still join
  // it.
  void startRun(const uint8_t* at, uint32_t pack, uint32_t start, bool open) {
    runStart_ = start;
    rate_ = header_.muxRate;
    runOpen_ = open;
    if (open) {
      content_.start();
      content_.feed(at, pack);
    }
  }

  Candidate* out_;
  PackHeader header_;  // of the pack read last
  // Each pack's clock, for a run that its content ends before its last pack.
  uint64_t clocks_[PacksPerCluster];
  // The run being followed: where it started, its mux rate, whether a pack may still
  // join it, and its content.
  uint32_t runStart_ = 0;
  uint32_t rate_;
  bool runOpen_;  // an end code closes the run after its pack
  bool inHead_ = true;
  RunContent content_;
};

}  // namespace

bool profileCluster(uint32_t cluster, const uint8_t* bytes, Candidate* out) {
  PackHeader header;
  bool ends = false;
  if (!readPack(bytes, &header, &ends)) return false;
  ClusterRuns runs(cluster, bytes, header, ends, out);
  for (uint32_t pack = 1; pack < PacksPerCluster; ++pack)
    runs.follow(bytes + pack * PackSize, pack);
  runs.finish();
  return true;
}

namespace {

// The packed candidate's fields: word 0 the cluster (32 bits), the head's packs - 1 (8),
// whole (the head is the cluster's one run), with the rest beside, starts a stream (1
// each), the audio kinds of the head's start and the tail's end (2 each), the video
// format (7), the head's audio stamp (6), the head's video place's low bits (4); word 1
// the head's first clock (42), the audio offsets of the head's start and the tail's end
// (11 each); word 2 the span to the head's last clock in units of SpanUnit ticks (20),
// the audio CRCs of the head and the tail (16 each), the tail's audio stamp (6), the
// head's video place's high bit and the tail's (5). A cluster that two streams share,
// whose span is longer, whose rest could not be read, or of a mux rate other than the
// first one met keeps the rest beside.
constexpr uint64_t Bit = 1;
constexpr uint64_t SpanUnit = 256;
constexpr uint64_t MaxSpan = ((Bit << 20) - 1) * SpanUnit;
constexpr uint32_t OffsetBits = 11;
constexpr int WholeBit = 40, BesideBit = 41, StartsBit = 42;

uint64_t field(uint64_t word, int at, int bits) {
  return (word >> at) & ((Bit << bits) - 1);
}

}  // namespace

void CandidateList::reserve(size_t count) {
  packed_.reserve(count);
}

void CandidateList::add(const Candidate& c) {
  if (empty() && tails_.empty()) rate_ = c.headRate;
  uint64_t span = clockDelta(c.headFirst, c.headLast);
  bool beside = (c.hasTail() && !c.whole()) || span > MaxSpan || c.damaged || c.headRate != rate_ ||
                c.headCut.audio.offset >= (1u << OffsetBits) ||
                c.tailCut.audio.offset >= (1u << OffsetBits);
  // The tail's end is kept here only for a cluster of one run.
  CutEvidence tail = c.whole() && !beside ? c.tailCut : CutEvidence{};
  const CutAudio& head = c.headCut.audio;
  uint64_t headPlace = c.headCut.videoPlace;
  Packed p;
  p.word[0] = uint64_t{c.cluster} | uint64_t{static_cast<uint8_t>(c.headPacks - 1)} << 32 |
              uint64_t{c.whole() && !beside} << WholeBit | uint64_t{beside} << BesideBit |
              uint64_t{c.startsStream} << StartsBit | uint64_t{head.kind} << 43 |
              uint64_t{tail.audio.kind} << 45 | uint64_t{c.headCut.videoFormat} << 47 |
              uint64_t{head.pts} << 54 | (headPlace & 0xF) << 60;
  p.word[1] =
      (c.headFirst & ClockMask) | uint64_t{head.offset} << 42 | uint64_t{tail.audio.offset} << 53;
  p.word[2] = (beside ? 0 : (span + SpanUnit / 2) / SpanUnit) | uint64_t{head.crc} << 20 |
              uint64_t{tail.audio.crc} << 36 | uint64_t{tail.audio.pts} << 52 |
              (headPlace >> 4) << 58 | uint64_t{tail.videoPlace} << 59;
  packed_.push_back(p);
  if (beside) {
    tails_.push_back({c.cluster, c.tailStart, c.headRate, c.tailRate, c.damaged, c.headLast,
                      c.tailFirst, c.tailLast, c.headCut, c.tailCut});
  }
}

Candidate CandidateList::operator[](size_t index) const {
  const Packed& p = packed_[index];
  Candidate c;
  c.cluster = static_cast<uint32_t>(p.word[0]);
  c.headPacks = static_cast<uint16_t>(field(p.word[0], 32, 8) + 1);
  bool whole = field(p.word[0], WholeBit, 1) != 0;
  c.startsStream = field(p.word[0], StartsBit, 1) != 0;
  c.headFirst = p.word[1] & ClockMask;
  if (field(p.word[0], BesideBit, 1) != 0) {
    auto it = std::lower_bound(tails_.begin(), tails_.end(), c.cluster,
                               [](const Tail& t, uint32_t cluster) { return t.cluster < cluster; });
    c.tailStart = it->tailStart;
    c.headRate = it->headRate;
    c.tailRate = it->tailRate;
    c.damaged = it->damaged;
    c.headLast = it->headLast;
    c.tailFirst = it->tailFirst;
    c.tailLast = it->tailLast;
    c.headCut = it->headCut;
    c.tailCut = it->tailCut;
    return c;
  }
  c.headRate = rate_;
  CutAudio& head = c.headCut.audio;
  head.kind = static_cast<CutAudioKind>(field(p.word[0], 43, 2));
  head.pts = static_cast<uint8_t>(field(p.word[0], 54, 6));
  head.offset = static_cast<uint16_t>(field(p.word[1], 42, OffsetBits));
  head.crc = static_cast<uint16_t>(field(p.word[2], 20, 16));
  c.headCut.videoFormat = static_cast<uint8_t>(field(p.word[0], 47, 7));
  c.headCut.videoPlace =
      static_cast<uint8_t>(field(p.word[0], 60, 4) | field(p.word[2], 58, 1) << 4);
  c.headLast = clockAdd(c.headFirst, field(p.word[2], 0, 20) * SpanUnit);
  if (whole) {
    c.tailStart = 0;
    c.tailRate = c.headRate;
    c.tailFirst = c.headFirst;
    c.tailLast = c.headLast;
    c.tailCut.videoFormat = c.headCut.videoFormat;
    c.tailCut.videoPlace = static_cast<uint8_t>(field(p.word[2], 59, 5));
    CutAudio& tail = c.tailCut.audio;
    tail.kind = static_cast<CutAudioKind>(field(p.word[0], 45, 2));
    tail.offset = static_cast<uint16_t>(field(p.word[1], 53, OffsetBits));
    tail.crc = static_cast<uint16_t>(field(p.word[2], 36, 16));
    tail.pts = static_cast<uint8_t>(field(p.word[2], 52, 6));
  }
  return c;
}

void CandidateList::sortByClock() {
  std::sort(packed_.begin(), packed_.end(), [](const Packed& a, const Packed& b) {
    uint64_t x = a.word[1] & ClockMask;
    uint64_t y = b.word[1] & ClockMask;
    return x != y ? x < y : static_cast<uint32_t>(a.word[0]) < static_cast<uint32_t>(b.word[0]);
  });
}

size_t CandidateList::firstAtClock(uint64_t clock) const {
  auto it = std::lower_bound(
      packed_.begin(), packed_.end(), clock,
      [](const Packed& p, uint64_t value) { return (p.word[1] & ClockMask) < value; });
  return static_cast<size_t>(it - packed_.begin());
}

size_t CandidateList::bytes() const {
  return packed_.capacity() * sizeof(Packed) + tails_.capacity() * sizeof(Tail);
}

bool ImageData::hole(uint64_t offset, uint32_t size) {
  if (offset >= end_ && diskDataRange(offset, &start_, &end_) != 0) {
    start_ = offset;
    end_ = UINT64_MAX;
  }
  return start_ >= offset + size;
}

namespace {

uint32_t clustersInSet(const SearchSet& set, uint32_t limit) {
  uint32_t total = 0;
  for (uint32_t cluster = 2; cluster < limit; ++cluster)
    total += set.has(cluster);
  return total;
}

// A cluster whose first pack alone was read: it ends every run there, and what its
// content says is not had.
void keepFirstPackOnly(Candidate* candidate) {
  candidate->headPacks = 1;
  candidate->headLast = candidate->headFirst;
  candidate->tailStart = Candidate::NoTail;
  candidate->headCut = CutEvidence{};
  candidate->damaged = true;
}

// Looks at one cluster of the set (bytes: room for a cluster): a hole, an unreadable
// first pack, a cluster that starts with no pack, or a candidate added to the scan.
// Returns the bytes read.
uint32_t scanCluster(uint32_t cluster, uint8_t* bytes, ImageData* data, DeadRun* dead,
                     CandidateScan* scan) {
  scan->searched += 1;
  uint64_t offset = fs1ClusterOffset(cluster);
  if (data->hole(offset, PackSize)) {
    // A hole: zeros, no pack.
    scan->holes += 1;
    return 0;
  }
  int first = readSectorsQuietly(offset, bytes, PackSize);
  uint32_t read = PackSize;
  if (first != 0) {
    scan->unreadable += 1;
    first < 0 ? dead->dead() : dead->readable();
    return read;
  }
  dead->readable();
  PackHeader header;
  if (!readPack(bytes, &header, nullptr)) return read;
  int rest = readSectorsQuietly(offset + PackSize, bytes + PackSize, LargeClusterSize - PackSize);
  read += LargeClusterSize - PackSize;
  Candidate candidate;
  profileCluster(cluster, bytes, &candidate);
  if (rest != 0) {
    scan->unreadable += 1;
    keepFirstPackOnly(&candidate);
  }
  scan->candidates.add(candidate);
  return read;
}

}  // namespace

void scanCandidates(const SearchSet& set, const char* progressText, CandidateScan* scan) {
  *scan = CandidateScan{};
  const RecorderDisk& disk = recorderDisk;
  auto limit = static_cast<uint32_t>(std::min<size_t>(set.clusters.size(), disk.fs1ClusterCount));
  uint32_t total = clustersInSet(set, limit);
  auto* bytes = static_cast<uint8_t*>(allocPages(LargeClusterSize));
  if (!bytes) {
    scan->end = SearchAborted;
    return;
  }
  scan->candidates.reserve(total);
  openSingleProgress(total, progressText);
  DeadRun dead;
  ImageData data;
  for (uint32_t cluster = 2; cluster < limit && !dead.stopped; ++cluster) {
    if (!set.has(cluster)) continue;
    uint32_t read = scanCluster(cluster, bytes, &data, &dead, scan);
    scan->bytesRead += read;
    if (singleClusterWritten(read) < 0) {
      scan->end = SearchAborted;
      break;
    }
  }
  if (scan->end == SearchFinished && dead.stopped) scan->end = SearchDiskStopped;
  if (scan->end == SearchFinished) markFileFinished();
  closeSingleProgress();
  freePages(bytes);
}
