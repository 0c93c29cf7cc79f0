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

ClockLinks linkCandidates(const std::vector<Candidate>& candidates, const char* progressText) {
  auto count = static_cast<uint32_t>(candidates.size());
  ClockLinks links;
  links.next.assign(count, NoLink);
  links.taken.assign(count, false);
  links.uncertain.assign(count, false);
  ClockIndex index(candidates);
  // The candidates on the disk whose heads are still open, found fast.
  FreePlaces openOnDisk(count);
  if (progressText) openSingleProgress(count, progressText);
  for (uint32_t a = 0; a < count; ++a) {
    if (progressText && singleClusterWritten(0) < 0) {
      links.aborted = true;
      break;
    }
    const Candidate& from = candidates[a];
    if (!from.hasTail() || from.damaged) continue;
    uint32_t chosen = NoLink;
    int chosenKind = -1;
    bool uncertain = false;
    uint32_t looked = 0;
    for (uint32_t b = openOnDisk.find(a + 1); b < count && looked < DiskWindow;
         b = openOnDisk.find(b + 1), ++looked) {
      uint64_t ticks = 0;
      int kind = continuation(from, candidates[b], &ticks);
      if (kind < 0) continue;
      if (chosen == NoLink) {
        chosen = b;
        chosenKind = kind;
        // A gap is bridged to the first on the disk that fits across one.
        if (kind > 0) break;
      } else if (kind == 0) {
        uncertain = true;
        break;
      }
    }
    if (chosen == NoLink) {
      uint64_t lo = clockAdd(from.tailLast, minPackStep(from.tailRate));
      uint64_t hi = clockAdd(from.tailLast, directLimit(from));
      // The head chosen by clock must still be of the tail's mux rate.
      bool another = false;
      uint32_t b = index.best(a, lo, hi, &another);
      uint64_t ticks = 0;
      if (b != NoLink && continuation(from, candidates[b], &ticks) == 0) {
        chosen = b;
        chosenKind = 0;
        uncertain = another;
      }
    } else if (chosenKind > 0) {
      // Across a gap, the link is uncertain when some head continues directly.
      bool another = false;
      uint32_t b = index.best(a, clockAdd(from.tailLast, minPackStep(from.tailRate)),
                              clockAdd(from.tailLast, directLimit(from)), &another);
      uncertain = uncertain || b != NoLink;
    }
    if (chosen == NoLink) continue;
    links.next[a] = chosen;
    links.taken[chosen] = true;
    links.uncertain[a] = uncertain;
    index.take(chosen);
    openOnDisk.take(chosen);
    if (chosenKind > 0) {
      uint64_t missing = uint64_t(chosenKind) * clusterTicks(from);
      links.gaps.push_back({a, static_cast<uint32_t>(chosenKind), missing});
    }
  }
  if (progressText) {
    if (!links.aborted) markFileFinished();
    closeSingleProgress();
  }
  return links;
}
