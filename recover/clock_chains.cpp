#include "recover/clock_chains.h"

#include <algorithm>
#include <numeric>

#include "base/progress.h"
#include "disk/recorder_disk.h"
#include "recover/mpeg_pack.h"

namespace {

constexpr uint64_t PacksPerCluster = LargeClusterSize / PackSize;

// The places of a sorted list not yet taken: find(p) is the first one at or after p.
struct FreePlaces {
  std::vector<uint32_t> parent;
  explicit FreePlaces(size_t count) : parent(count + 1) {
    std::iota(parent.begin(), parent.end(), 0u);
  }
  uint32_t find(uint32_t place) {
    uint32_t root = place;
    while (parent[root] != root)
      root = parent[root];
    while (parent[place] != root) {
      uint32_t up = parent[place];
      parent[place] = root;
      place = up;
    }
    return root;
  }
  void take(uint32_t place) { parent[place] = place + 1; }
};

uint64_t directLimit(const Candidate& a) {
  return std::min(MaxPackStep, clusterTicks(a) / 2);
}

// The heads by their first clock, then cluster, with the open ones found fast.
class ClockIndex {
 public:
  explicit ClockIndex(const std::vector<Candidate>& candidates)
      : candidates_(candidates),
        order_(candidates.size()),
        place_(candidates.size()),
        open_(candidates.size()) {
    std::iota(order_.begin(), order_.end(), 0u);
    std::sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) {
      const Candidate& x = candidates[a];
      const Candidate& y = candidates[b];
      return x.headFirst != y.headFirst ? x.headFirst < y.headFirst : x.cluster < y.cluster;
    });
    for (uint32_t i = 0; i < order_.size(); ++i)
      place_[order_[i]] = i;
  }

  void take(uint32_t candidate) { open_.take(place_[candidate]); }

  // Of the open heads other than a's own with a first clock from lo to hi (round the
  // clock's circle): the earliest clock, of that clock the nearest forward from a's
  // cluster on the disk (else the lowest); another tells whether a second one lies in
  // the range.
  uint32_t best(uint32_t a, uint64_t lo, uint64_t hi, bool* another) {
    *another = false;
    uint32_t chosen = NoLink;
    auto scan = [&](uint64_t from, uint64_t to) {
      uint32_t first = openAfter(lowerBound(from, 0), a);
      if (first >= order_.size() || candidates_[order_[first]].headFirst > to) return;
      if (chosen != NoLink) {
        *another = true;
        return;
      }
      chosen = nearestOfClock(a, first);
      uint32_t second = chosen == order_[first] ? openAfter(first + 1, a) : first;
      if (second < order_.size() && candidates_[order_[second]].headFirst <= to) *another = true;
    };
    if (lo <= hi) {
      scan(lo, hi);
    } else {
      scan(lo, ClockWrap - 1);
      if (!*another) scan(0, hi);
    }
    return chosen;
  }

 private:
  uint32_t lowerBound(uint64_t clock, uint32_t cluster) const {
    auto it = std::lower_bound(order_.begin(), order_.end(), 0u, [&](uint32_t b, uint32_t) {
      const Candidate& y = candidates_[b];
      return y.headFirst != clock ? y.headFirst < clock : y.cluster < cluster;
    });
    return static_cast<uint32_t>(it - order_.begin());
  }

  // The first open place at or after place whose candidate is not a.
  uint32_t openAfter(uint32_t place, uint32_t a) {
    place = open_.find(place);
    while (place < order_.size() && order_[place] == a)
      place = open_.find(place + 1);
    return place;
  }

  // Of the open heads with the clock of the one at place, the first whose cluster lies
  // after a's on the disk, or else the lowest.
  uint32_t nearestOfClock(uint32_t a, uint32_t place) {
    uint64_t clock = candidates_[order_[place]].headFirst;
    uint32_t forward = openAfter(lowerBound(clock, candidates_[a].cluster + 1), a);
    if (forward < order_.size() && candidates_[order_[forward]].headFirst == clock)
      return order_[forward];
    return order_[place];
  }

  const std::vector<Candidate>& candidates_;
  std::vector<uint32_t> order_;
  std::vector<uint32_t> place_;
  FreePlaces open_;
};

}  // namespace

uint64_t clusterTicks(const Candidate& a) {
  return a.tailStep() * PacksPerCluster;
}

int continuation(const Candidate& a, const Candidate& b, uint64_t* ticks) {
  *ticks = 0;
  if (!a.hasTail() || a.damaged || a.tailRate != b.headRate) return -1;
  uint64_t step = clockDelta(a.tailLast, b.headFirst);
  *ticks = step;
  if (step < minPackStep(a.tailRate)) return -1;
  if (step <= directLimit(a)) return 0;
  uint64_t cluster = clusterTicks(a);
  uint64_t packStep = a.tailStep();
  if (cluster == 0 || step < packStep) return -1;
  uint64_t k = (step - packStep + cluster / 2) / cluster;
  if (k < 1 || k > MaxGapClusters) return -1;
  uint64_t expected = k * cluster + packStep;
  uint64_t error = step > expected ? step - expected : expected - step;
  return error <= cluster / 16 ? static_cast<int>(k) : -1;
}

const LinkGap* gapAfter(const ClockLinks& links, uint32_t from) {
  auto it = std::lower_bound(links.gaps.begin(), links.gaps.end(), from,
                             [](const LinkGap& gap, uint32_t value) { return gap.from < value; });
  return it != links.gaps.end() && it->from == from ? &*it : nullptr;
}

namespace {

// The links as they are made, in three passes over the candidates (see the header).
class Linker {
 public:
  Linker(const std::vector<Candidate>& candidates, const char* progressText)
      : candidates_(candidates),
        count_(static_cast<uint32_t>(candidates.size())),
        index_(candidates),
        progressText_(progressText) {
    links_.next.assign(count_, NoLink);
    links_.taken.assign(count_, false);
    links_.uncertain.assign(count_, false);
    previous_.assign(count_, NoLink);
    kind_.assign(count_, LinkedNot);
    directFits_.assign(count_, 0);
  }

  ClockLinks run() {
    if (progressText_) openSingleProgress(4 * count_, progressText_);
    for (uint32_t a = 0; a < count_ && step(); ++a)
      countDirectFits(a);
    for (uint32_t a = 0; a < count_ && step(); ++a)
      linkInWindow(a);
    for (uint32_t a = 0; a < count_ && step(); ++a)
      linkAcrossGap(a);
    for (uint32_t a = 0; a < count_ && step(); ++a)
      linkByClock(a);
    for (uint32_t a = 0; a < count_; ++a)
      markWindowLinksThatCouldDiffer(a);
    std::sort(links_.gaps.begin(), links_.gaps.end(),
              [](const LinkGap& x, const LinkGap& y) { return x.from < y.from; });
    if (progressText_) {
      if (!links_.aborted) markFileFinished();
      closeSingleProgress();
    }
    return std::move(links_);
  }

 private:
  enum LinkKind : uint8_t { LinkedNot, LinkedInWindow, LinkedAcrossGap, LinkedByClock };

  bool step() {
    if (links_.aborted) return false;
    if (progressText_ && singleClusterWritten(0) < 0) links_.aborted = true;
    return !links_.aborted;
  }

  bool linkable(uint32_t a) const {
    const Candidate& from = candidates_[a];
    return from.hasTail() && !from.damaged && links_.next[a] == NoLink;
  }

  // The window of a tail: the next DiskWindow candidates on the disk.
  uint32_t windowEnd(uint32_t a) const {
    return static_cast<uint32_t>(std::min<uint64_t>(count_, uint64_t{a} + 1 + DiskWindow));
  }

  int fit(uint32_t a, uint32_t b) const {
    uint64_t ticks = 0;
    return continuation(candidates_[a], candidates_[b], &ticks);
  }

  bool roomFor(uint32_t a, uint32_t b, int clusters) const {
    const Candidate& from = candidates_[a];
    const Candidate& to = candidates_[b];
    return to.cluster > from.cluster && to.cluster - from.cluster - 1 >= uint32_t(clusters);
  }

  // How many heads of its window a tail continues directly, counted before any link.
  void countDirectFits(uint32_t a) {
    if (!linkable(a)) return;
    for (uint32_t b = a + 1; b < windowEnd(a); ++b)
      directFits_[a] += fit(a, b) == 0;
  }

  // Whether a tail nearer to b than a (between them on the disk) continues directly
  // into b and into nothing else of its window: b is that tail's continuation.
  bool neededByNearer(uint32_t a, uint32_t b) const {
    for (uint32_t t = a + 1; t < b; ++t) {
      if (linkable(t) && directFits_[t] == 1 && fit(t, b) == 0) return true;
    }
    return false;
  }

  // Whether an open tail nearer to b than a continues into b, directly or across a gap
  // that fits between them.
  bool nearerTailFits(uint32_t a, uint32_t b) const {
    for (uint32_t t = a + 1; t < b; ++t) {
      if (!linkable(t)) continue;
      int k = fit(t, b);
      if (k == 0 || (k > 0 && roomFor(t, b, k))) return true;
    }
    return false;
  }

  void link(uint32_t a, uint32_t b, LinkKind kind, bool uncertain, int gapClusters) {
    links_.next[a] = b;
    links_.taken[b] = true;
    links_.uncertain[a] = uncertain;
    previous_[b] = a;
    kind_[a] = kind;
    index_.take(b);
    if (gapClusters > 0) {
      uint64_t missing = uint64_t(gapClusters) * clusterTicks(candidates_[a]);
      links_.gaps.push_back({a, static_cast<uint32_t>(gapClusters), missing});
    }
  }

  // 1. In the order of the disk, each tail to the first open head of its window that it
  //    continues directly, unless a tail nearer to that head continues into it and into
  //    nothing else.
  void linkInWindow(uint32_t a) {
    if (!linkable(a)) return;
    for (uint32_t b = a + 1; b < windowEnd(a); ++b) {
      if (links_.taken[b] || fit(a, b) != 0 || neededByNearer(a, b)) continue;
      link(a, b, LinkedInWindow, false, 0);
      return;
    }
  }

  // Marks the links of the window that could have been others: a second head of the
  // window that the tail continues directly is open (the tail could have gone there),
  // or is taken by a tail that continues this one's head as well, forward on the disk
  // (the two could change places: both links are marked).
  void markWindowLinksThatCouldDiffer(uint32_t a) {
    if (kind_[a] != LinkedInWindow) return;
    uint32_t chosen = links_.next[a];
    for (uint32_t b = a + 1; b < windowEnd(a); ++b) {
      if (b == chosen || fit(a, b) != 0) continue;
      if (!links_.taken[b]) {
        links_.uncertain[a] = true;
        continue;
      }
      uint32_t other = previous_[b];
      if (other == NoLink || candidates_[chosen].cluster <= candidates_[other].cluster ||
          fit(other, chosen) != 0) {
        continue;
      }
      links_.uncertain[a] = true;
      links_.uncertain[other] = true;
    }
  }

  // 2. Across a gap: of the tail's window, the one open head that it continues across k
  //    whole clusters, with at least k clusters between them on the disk, and that no
  //    nearer tail continues. Two such heads, or another tail before it that continues
  //    it across a gap: no link. Uncertain when some open head anywhere continues the
  //    tail directly by its clock.
  void linkAcrossGap(uint32_t a) {
    if (!linkable(a)) return;
    uint32_t chosen = NoLink;
    int clusters = 0;
    for (uint32_t b = a + 1; b < windowEnd(a); ++b) {
      if (links_.taken[b]) continue;
      int k = fit(a, b);
      if (k <= 0 || !roomFor(a, b, k) || nearerTailFits(a, b)) continue;
      if (chosen != NoLink) return;
      chosen = b;
      clusters = k;
    }
    if (chosen == NoLink || otherTailAcrossGap(a, chosen)) return;
    bool another = false;
    bool byClock = index_.best(a, lowDirect(a), highDirect(a), &another) != NoLink;
    link(a, chosen, LinkedAcrossGap, byClock, clusters);
  }

  bool otherTailAcrossGap(uint32_t a, uint32_t b) const {
    uint32_t from = b > DiskWindow ? b - DiskWindow : 0;
    for (uint32_t t = from; t < b; ++t) {
      if (t == a || !linkable(t)) continue;
      int k = fit(t, b);
      if (k > 0 && roomFor(t, b, k)) return true;
    }
    return false;
  }

  // 3. By the clock: of the heads still open anywhere, the one that continues the tail
  //    directly (the earliest clock, the nearest cluster forward, the lowest). Uncertain
  //    when a second one does.
  void linkByClock(uint32_t a) {
    if (!linkable(a)) return;
    bool another = false;
    uint32_t b = index_.best(a, lowDirect(a), highDirect(a), &another);
    if (b == NoLink || fit(a, b) != 0) return;
    link(a, b, LinkedByClock, another, 0);
  }

  uint64_t lowDirect(uint32_t a) const {
    const Candidate& from = candidates_[a];
    return clockAdd(from.tailLast, minPackStep(from.tailRate));
  }
  uint64_t highDirect(uint32_t a) const {
    const Candidate& from = candidates_[a];
    return clockAdd(from.tailLast, directLimit(from));
  }

  const std::vector<Candidate>& candidates_;
  uint32_t count_;
  ClockIndex index_;
  const char* progressText_;
  std::vector<uint32_t> previous_;  // of each head: the tail that took it
  std::vector<LinkKind> kind_;      // of each tail: how it was linked
  std::vector<uint8_t> directFits_;
  ClockLinks links_;
};

}  // namespace

ClockLinks linkCandidates(const std::vector<Candidate>& candidates, const char* progressText) {
  return Linker(candidates, progressText).run();
}
