#include "recover/clock_chains.h"

#include <algorithm>
#include <numeric>

#include "recover/mpeg_pack.h"

namespace {

// The longest jump of the clock from one cluster to the next.
constexpr uint64_t MaxJump = ClockRate;
// Continuations looked at for one cluster: enough for every real tie, and a bound on
// the work a disk full of equal clocks can make.
constexpr int MaxTies = 32;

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

// How far cluster b lies from cluster a, the following ones first.
uint64_t diskDistance(uint32_t a, uint32_t b) {
  return b > a ? b - a : (uint64_t{1} << 32) + (a - b);
}

}  // namespace

uint64_t linkTolerance(uint32_t muxRate) {
  return 16 * packTicks(muxRate);
}

ClockLinks linkByClock(const std::vector<Candidate>& candidates) {
  auto count = static_cast<uint32_t>(candidates.size());
  // The candidates by their first clock.
  std::vector<uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    return candidates[a].firstClock() < candidates[b].firstClock();
  });
  FreePlaces open(count);
  ClockLinks links;
  links.next.assign(count, NoLink);
  links.uncertain.assign(count, false);
  std::vector<bool> followsOne(count, false);
  for (uint32_t a = 0; a < count; ++a) {
    const Candidate& from = candidates[a];
    if (!from.hasLastClock()) continue;
    uint64_t last = from.lastClock();
    // The first candidate not yet taken whose clock comes after a's last.
    uint32_t place =
        static_cast<uint32_t>(std::upper_bound(order.begin(), order.end(), last,
                                               [&](uint64_t clock, uint32_t b) {
                                                 return clock < candidates[b].firstClock();
                                               }) -
                              order.begin());
    place = open.find(place);
    if (place >= count || candidates[order[place]].firstClock() - last > MaxJump) continue;
    // Every continuation within the tolerance of the earliest is as good as it.
    uint64_t limit = std::min(candidates[order[place]].firstClock() + linkTolerance(from.muxRate()),
                              last + MaxJump);
    uint32_t chosen = NoLink;
    uint32_t chosenPlace = 0;
    int ties = 0;
    for (; place < count && ties < MaxTies && candidates[order[place]].firstClock() <= limit;
         place = open.find(place + 1), ++ties) {
      uint32_t b = order[place];
      if (chosen == NoLink || diskDistance(from.cluster, candidates[b].cluster) <
                                  diskDistance(from.cluster, candidates[chosen].cluster)) {
        chosen = b;
        chosenPlace = place;
      }
    }
    links.next[a] = chosen;
    links.uncertain[a] = ties > 1;
    followsOne[chosen] = true;
    open.take(chosenPlace);
  }

  for (uint32_t candidate = 0; candidate < count; ++candidate) {
    if (!followsOne[candidate]) links.heads.push_back(candidate);
  }
  return links;
}

std::vector<uint32_t> chainMembers(const ClockLinks& links, uint32_t head) {
  std::vector<uint32_t> members;
  for (uint32_t member = head; member != NoLink; member = links.next[member])
    members.push_back(member);
  return members;
}
