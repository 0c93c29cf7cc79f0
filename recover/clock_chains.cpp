#include "recover/clock_chains.h"

#include <algorithm>
#include <utility>

#include "base/progress.h"
#include "disk/recorder_disk.h"
#include "recover/mpeg_pack.h"

namespace {

constexpr uint64_t PacksPerCluster = LargeClusterSize / PackSize;

// The longest direct step: MaxPackStep, and less than half a cluster's time, beyond which
// the step is read as a gap of whole clusters.
uint64_t directLimit(const Candidate& a) {
  return std::min(MaxPackStep, clusterTicks(a) / 2);
}

// Counts of a candidate: the heads proven for its tail and the tails proven for its head
// (none, one, more); the heads still possible for its tail and the tails for its head,
// directly (up to MaxOptions) and across a gap (none, one, more).
class Counts {
 public:
  enum Slot {
    TailProven = 0,
    HeadProven = 2,
    TailGap = 4,
    HeadGap = 6,
    TailDirect = 8,
    HeadDirect = 12,
  };
  explicit Counts(size_t count) : bits_(count, 0) {}
  uint32_t get(size_t i, Slot slot) const { return (bits_[i] >> slot) & (wide(slot) ? 15u : 3u); }
  void add(size_t i, Slot slot) {
    if (get(i, slot) < (wide(slot) ? MaxOptions : 2u))
      bits_[i] = static_cast<uint16_t>(bits_[i] + (1u << slot));
  }

 private:
  static bool wide(Slot slot) { return slot >= TailDirect; }
  std::vector<uint16_t> bits_;
};

}  // namespace

uint64_t clusterTicks(const Candidate& a) {
  return a.tailStep() * PacksPerCluster;
}

int continuation(const Candidate& a, const Candidate& b, uint64_t* ticks) {
  *ticks = 0;
  if (!a.hasTail() || a.damaged || a.tailRate == 0 || a.tailRate != b.headRate) return ContinuesNot;
  uint64_t step = clockDelta(a.tailLast, b.headFirst);
  *ticks = step;
  if (step < minPackStep(a.tailRate)) return ContinuesNot;
  if (step <= directLimit(a)) return ContinuesDirectly;
  uint64_t cluster = clusterTicks(a);
  uint64_t packStep = a.tailStep();
  if (cluster == 0 || step < packStep) return ContinuesNot;
  uint64_t k = (step - packStep + cluster / 2) / cluster;
  if (k < 1 || k > MaxGapClusters) return ContinuesNot;
  uint64_t expected = k * cluster + packStep;
  uint64_t error = step > expected ? step - expected : expected - step;
  return error <= cluster / GapSlackPerCluster ? static_cast<int>(k) : ContinuesNot;
}

bool followsDirectly(const Candidate& a, const Candidate& b) {
  uint64_t ticks = 0;
  return continuation(a, b, &ticks) == ContinuesDirectly;
}

const LinkGap* gapAfter(const ClockLinks& links, uint32_t from) {
  auto it = std::lower_bound(links.gaps.begin(), links.gaps.end(), from,
                             [](const LinkGap& gap, uint32_t value) { return gap.from < value; });
  return it != links.gaps.end() && it->from == from ? &*it : nullptr;
}

namespace {

class Linker {
 public:
  Linker(CandidateList& candidates, const char* progressText)
      : candidates_(candidates),
        count_(static_cast<uint32_t>(candidates.size())),
        counts_(candidates.size()),
        progressText_(progressText) {}

  ClockLinks run() {
    candidates_.sortByClock();
    links_.next.assign(count_, NoLink);
    links_.taken.assign(count_, false);
    proven_.assign(count_, false);
    linked_.assign(count_, false);
    if (progressText_) openSingleProgress(7 * count_, progressText_);
    for (uint32_t a = 0; a < count_ && step(); ++a)
      countProven(a);
    for (uint32_t a = 0; a < count_ && step(); ++a)
      linkProven(a);
    for (uint32_t a = 0; a < count_ && step(); ++a)
      countDirect(a);
    for (uint32_t a = 0; a < count_ && step(); ++a)
      linkDirect(a);
    // The heads still open, by their clusters, for the gaps.
    for (uint32_t b = 0; b < count_; ++b) {
      if (!links_.taken[b]) openHeads_.push_back({candidates_.cluster(b), b});
    }
    std::sort(openHeads_.begin(), openHeads_.end());
    for (uint32_t a = 0; a < count_ && step(); ++a)
      countGaps(a);
    for (uint32_t a = 0; a < count_ && step(); ++a)
      linkGap(a);
    for (uint32_t a = 0; a < count_ && step(); ++a)
      listContinuations(a);
    openHeads_ = std::vector<std::pair<uint32_t, uint32_t>>();
    if (links_.end == SearchAborted) {
      // A search stopped here keeps only what was proven.
      for (uint32_t a = 0; a < count_; ++a) {
        if (!proven_[a] && links_.next[a] != NoLink) {
          links_.taken[links_.next[a]] = false;
          links_.next[a] = NoLink;
        }
      }
      links_.gaps.clear();
      links_.possible.clear();
    }
    std::sort(links_.gaps.begin(), links_.gaps.end(),
              [](const LinkGap& x, const LinkGap& y) { return x.from < y.from; });
    std::sort(links_.possible.begin(), links_.possible.end(),
              [](const Continuation& x, const Continuation& y) {
                return x.tail != y.tail ? x.tail < y.tail : x.head < y.head;
              });
    if (progressText_) {
      if (links_.end == SearchFinished) markFileFinished();
      closeSingleProgress();
    }
    return std::move(links_);
  }

 private:
  bool step() {
    if (links_.end == SearchAborted) return false;
    if (progressText_ && singleStepDone() < 0) links_.end = SearchAborted;
    return links_.end == SearchFinished;
  }

  // Calls fit(b, verdict) for every head b that may follow the tail of a directly by the
  // clock.
  template <typename Fit>
  void directHeads(uint32_t a, const Candidate& tail, Fit fit) const {
    if (!tail.hasTail() || tail.damaged || tail.tailRate == 0) return;
    auto visit = [&](uint64_t from, uint64_t to) {
      for (size_t b = candidates_.firstAtClock(from); b < count_ && candidates_.headFirst(b) <= to;
           ++b) {
        if (b == a) continue;
        Candidate head = candidates_[b];
        if (!followsDirectly(tail, head)) continue;
        fit(static_cast<uint32_t>(b), cutVerdict(tail.tailCut, head.headCut));
      }
    };
    uint64_t lo = clockAdd(tail.tailLast, minPackStep(tail.tailRate));
    uint64_t hi = clockAdd(tail.tailLast, directLimit(tail));
    if (lo <= hi) {
      visit(lo, hi);
    } else {
      visit(lo, ClockWrap - 1);
      visit(0, hi);
    }
  }

  // Calls fit(b, k) for every open head b that may follow the tail of a across k missing
  // clusters: by the clock, of a format that agrees, and the k clusters after the tail's
  // on the disk (openHeads_ by their clusters).
  template <typename Fit>
  void gapHeads(uint32_t a, const Candidate& tail, Fit fit) const {
    if (!tail.hasTail() || tail.damaged || tail.tailRate == 0) return;
    auto it = std::lower_bound(openHeads_.begin(), openHeads_.end(),
                               std::pair<uint32_t, uint32_t>{tail.cluster + 2, 0});
    for (; it != openHeads_.end() && it->first <= tail.cluster + 1 + MaxGapClusters; ++it) {
      uint32_t b = it->second;
      if (b == a) continue;
      Candidate head = candidates_[b];
      uint64_t ticks = 0;
      int k = continuation(tail, head, &ticks);
      if (k == ContinuesNot || k == ContinuesDirectly ||
          head.cluster != tail.cluster + static_cast<uint32_t>(k) + 1)
        continue;
      if (formatsDiffer(tail.tailCut.videoFormat, head.headCut.videoFormat)) continue;
      fit(b, static_cast<uint32_t>(k));
    }
  }

  // Pass 1 (the example in the header): the heads proven for each tail, and the tails
  // proven for each head.
  void countProven(uint32_t a) {
    Candidate tail = candidates_[a];
    directHeads(a, tail, [&](uint32_t b, CutVerdict verdict) {
      if (verdict != CutProven) return;
      if (counts_.get(a, Counts::TailProven) == 0) links_.next[a] = b;
      counts_.add(a, Counts::TailProven);
      counts_.add(b, Counts::HeadProven);
    });
  }

  void linkProven(uint32_t a) {
    uint32_t b = links_.next[a];
    if (b == NoLink) return;
    if (counts_.get(a, Counts::TailProven) == 1 && counts_.get(b, Counts::HeadProven) == 1) {
      proven_[a] = true;
      links_.taken[b] = true;
    } else {
      links_.next[a] = NoLink;
    }
  }

  // Pass 2: for the tails not proven, the heads still possible directly; and for each
  // head, the tails.
  void countDirect(uint32_t a) {
    if (proven_[a]) return;
    Candidate tail = candidates_[a];
    directHeads(a, tail, [&](uint32_t b, CutVerdict verdict) {
      if (verdict == CutRefuted || links_.taken[b]) return;
      if (counts_.get(a, Counts::TailDirect) == 0) links_.next[a] = b;
      counts_.add(a, Counts::TailDirect);
      counts_.add(b, Counts::HeadDirect);
    });
  }

  // A tail and a head that only each other may join directly.
  void linkDirect(uint32_t a) {
    if (proven_[a]) return;
    uint32_t b = links_.next[a];
    if (b == NoLink) return;
    if (counts_.get(a, Counts::TailDirect) == 1 && counts_.get(b, Counts::HeadDirect) == 1) {
      links_.taken[b] = true;
      linked_[a] = true;
    } else {
      links_.next[a] = NoLink;
    }
  }

  // Pass 3: for the tails still without a link, the open heads possible across a gap;
  // and for each head, the tails.
  void countGaps(uint32_t a) {
    if (proven_[a] || linked_[a]) return;
    Candidate tail = candidates_[a];
    bool direct = counts_.get(a, Counts::TailDirect) > 0;
    gapHeads(a, tail, [&](uint32_t b, uint32_t) {
      if (!direct && counts_.get(a, Counts::TailGap) == 0) links_.next[a] = b;
      counts_.add(a, Counts::TailGap);
      counts_.add(b, Counts::HeadGap);
    });
  }

  // A tail and a head that nothing else may join directly and only each other across a
  // gap.
  void linkGap(uint32_t a) {
    if (proven_[a] || linked_[a]) return;
    uint32_t b = links_.next[a];
    if (b == NoLink) return;
    if (counts_.get(a, Counts::TailDirect) != 0 || counts_.get(a, Counts::TailGap) != 1 ||
        counts_.get(b, Counts::HeadDirect) != 0 || counts_.get(b, Counts::HeadGap) != 1) {
      links_.next[a] = NoLink;
      return;
    }
    links_.taken[b] = true;
    linked_[a] = true;
    Candidate tail = candidates_[a];
    uint64_t ticks = 0;
    int clusters = continuation(tail, candidates_[b], &ticks);
    uint64_t missing = uint64_t(clusters) * clusterTicks(tail);
    links_.gaps.push_back({a, static_cast<uint32_t>(clusters), missing});
  }

  // Pass 4: the heads still possible for a tail left without a link (directly, or across
  // a gap where nothing may follow directly), with their counts of options.
  void listContinuations(uint32_t a) {
    if (proven_[a] || linked_[a]) return;
    Candidate tail = candidates_[a];
    uint32_t listed = 0;
    auto list = [&](uint32_t b) {
      if (listed++ >= MaxContinuations) return;
      links_.possible.push_back({a, b, static_cast<uint8_t>(counts_.get(a, Counts::TailDirect)),
                                 static_cast<uint8_t>(counts_.get(b, Counts::HeadDirect))});
    };
    if (counts_.get(a, Counts::TailDirect) > 0) {
      directHeads(a, tail, [&](uint32_t b, CutVerdict verdict) {
        if (verdict != CutRefuted && !links_.taken[b]) list(b);
      });
    } else if (counts_.get(a, Counts::TailGap) > 0) {
      gapHeads(a, tail, [&](uint32_t b, uint32_t) {
        if (!links_.taken[b]) list(b);
      });
    }
  }

  CandidateList& candidates_;
  uint32_t count_;
  Counts counts_;
  const char* progressText_;
  std::vector<bool> proven_;  // of each tail: its link is proven
  std::vector<bool> linked_;  // of each tail: linked as the only possible
  std::vector<std::pair<uint32_t, uint32_t>> openHeads_;  // (cluster, candidate), for the gaps
  ClockLinks links_;
};

}  // namespace

ClockLinks linkCandidates(CandidateList& candidates, const char* progressText) {
  return Linker(candidates, progressText).run();
}
