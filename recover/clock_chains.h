// Which candidate cluster follows which, from the tails' last packs and the heads' first
// (recover/candidates.h). Every clock may run from 0 in every recording, so the clock
// alone never tells two recordings apart; the disk's order and the pack sequence do.
//
// A head continues a tail directly when its first pack follows the tail's last by a step
// of the stream: the same mux rate, at least minPackStep, at most the smaller of
// MaxPackStep and half a cluster's time at the tail's own rate (its mean step between
// packs times the packs of a cluster). It continues across a gap of k whole clusters
// (1 to MaxGapClusters) when the step is k clusters' time at the tail's rate and one
// step, within a sixteenth of a cluster's time. A tail's window is the next DiskWindow
// candidates on the disk. The links are made in three passes, each over the tails in the
// order of the disk, each tail to at most one head not yet taken:
//   1. directly, in the window: the first head that the tail continues, unless a tail
//      between them continues into that head and into nothing else of its window (a
//      recording written around a longer one, deleted later: the inner one's clusters
//      are its own, and the outer one goes on behind it);
//   2. across a gap, in the window: the one head that the tail continues across k
//      clusters with at least k clusters between them on the disk (a newer recording
//      took them), that no nearer tail continues and that no other tail continues across
//      a gap; with two such heads, no link. The gap is kept;
//   3. by the clock, anywhere on the disk: of the heads still open, those whose first
//      clock continues the tail directly: the earliest clock, then the nearest cluster
//      forward on the disk, then the lowest; no bound drops one. A gap is never bridged
//      by the clock alone.
// A link is uncertain when another head could have followed as well: for a link of the
// window, another head of the window that the tail continues is left open, or is taken
// by a tail that continues this link's head too, forward on the disk (the two links could
// change places, and both are marked: recordings written at once, cluster by cluster, or
// around a recording shorter than the window); for a link across a gap, some open head
// continues the tail by its clock; for a link by the clock, a second head does.
#pragma once

#include <cstdint>
#include <vector>

#include "recover/candidates.h"

inline constexpr uint32_t NoLink = 0xFFFFFFFFu;
inline constexpr uint32_t DiskWindow = 16;
inline constexpr uint32_t MaxGapClusters = 64;

// A gap bridged by a link: clusters missing between the tail and the head, and their time.
struct LinkGap {
  uint32_t from = 0;  // the candidate whose tail the gap follows
  uint32_t clusters = 0;
  uint64_t ticks = 0;
};

struct ClockLinks {
  std::vector<uint32_t> next;   // of each candidate's tail: the candidate whose head follows
  std::vector<bool> taken;      // of each candidate: its head follows some tail
  std::vector<bool> uncertain;  // of each candidate: its tail's link was uncertain
  std::vector<LinkGap> gaps;    // by candidate, of the links across a gap
  bool aborted = false;
};

// Links the candidates (in the order of their clusters), one progress step for each in
// the single progress dialog with progressText (nullptr: none shown).
ClockLinks linkCandidates(const std::vector<Candidate>& candidates, const char* progressText);

// How a head b continues the tail of a: 0 directly, k > 0 across k missing clusters,
// -1 not at all. ticks receives the step.
int continuation(const Candidate& a, const Candidate& b, uint64_t* ticks);

// The time of a cluster of the tail's stream, at its own rate.
uint64_t clusterTicks(const Candidate& a);

// The gap bridged after candidate from, or nullptr.
const LinkGap* gapAfter(const ClockLinks& links, uint32_t from);
