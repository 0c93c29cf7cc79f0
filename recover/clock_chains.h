// Which candidate cluster follows which (recover/candidates.h). Every clock may run from
// 0 in every recording, so the clock only says that a head may follow a tail; a link is
// made only where the evidence rules out every other head anywhere on the disk, and every
// other tail, whether their links are made or not.
//
// A head may follow a tail directly when its first pack follows the tail's last by a step
// of the stream (the same mux rate, at least minPackStep, at most the smaller of
// MaxPackStep and half a cluster's time at the tail's own rate) and the content across
// the cut does not refute it (recover/run_content: the audio frame the cut splits and the
// stamp of the frame after it, the video's format). It may follow across a gap of k whole
// clusters (1 to MaxGapClusters) when the step is k clusters' time at the tail's rate and
// one step, within a sixteenth of a cluster's time, the video's formats agree, and the k
// clusters missing are those between the two on the disk (a newer recording took them):
// with every clock from 0, another recording's head k clusters on fits the clock as well.
//   1. A link is proven when the frame of AC-3 that the cut splits checks whole across
//      it, and no other head checks with that tail nor other tail with that head (a copy
//      of the same bytes: neither).
//   2. Of the tails left, a tail is linked to a head directly when that head is the only
//      one still possible for it directly and it the only tail still possible directly
//      for that head: the heads and tails of proven links are ruled out for the rest.
//   3. Of the tails still left, one that nothing may follow directly is linked across a
//      gap to a head that no tail may come before directly when each is the only one
//      possible for the other across a gap.
//   4. A tail left without a link lists the heads that remain possible for it (at most
//      MaxContinuations).
//
// For example, recording A was written to clusters 10 to 14 and B to 20 and 21, both
// with clocks from 0 (t: a cluster's time); both were deleted, and a newer recording
// that is still on the disk took cluster 12. The candidates, by their heads' clocks:
//   cluster   10      20      11      21      13      14
//   clock     0-t     0-t     t-2t    t-2t    3t-4t   4t-5t
// Both tails at t (10, 20) may be followed directly by both heads at t (11, 21).
//   1. The AC-3 frame cut at the end of 10 checks whole with the start of 11, and with
//      no other head: 10 -> 11 is proven. 20's cut splits no frame, so it proves nothing.
//   2. 11 taken, 21 is the only head left for 20's tail, and 20 the only tail left for
//      21's head: 20 -> 21. 13 -> 14 likewise.
//   3. Nothing follows 11 directly (its next cluster was taken) and nothing comes
//      before 13 directly; 13's clock is one cluster's time and a step after 11's tail,
//      and 13 is 11 + 1 + 1 on the disk: 11 -> 13 across a gap of one cluster.
//   4. The tails of 14 and 21 end their recordings: nothing is possible for them.
// Without the frame that 10 -> 11 proves, 10 and 20 could each be followed by 11 and by
// 21: no link is made, and each tail lists both heads.
// The candidates are put in the order of their heads' clocks.
#pragma once

#include <cstdint>
#include <vector>

#include "recover/candidates.h"

inline constexpr uint32_t NoLink = 0xFFFFFFFFu;
// The most clusters a link bridges (32 MiB): room for a short newer recording between
// two clusters of a deleted one, while the heads looked at for a gap stay near its tail.
inline constexpr uint32_t MaxGapClusters = 64;
// Across a gap the step may miss k clusters' time by a cluster's time over this: far
// less than half a cluster's, so that the clock leaves k in no doubt.
inline constexpr uint64_t GapSlackPerCluster = 16;
inline constexpr uint32_t MaxContinuations = 4;

// A gap bridged by a link: clusters missing between the tail and the head, and their time.
struct LinkGap {
  uint32_t from = 0;  // the candidate whose tail the gap follows
  uint32_t clusters = 0;
  uint64_t ticks = 0;
};

// A head that may follow a tail left without a link, and how many heads may follow that
// tail and how many tails may come before that head (directly; MaxOptions for that many
// or more).
struct Continuation {
  uint32_t tail = 0;
  uint32_t head = 0;
  uint8_t tailOptions = 0;
  uint8_t headOptions = 0;
};
inline constexpr uint8_t MaxOptions = 15;

struct ClockLinks {
  std::vector<uint32_t> next;  // of each candidate's tail: the candidate whose head follows
  std::vector<bool> taken;     // of each candidate: its head follows some tail
  std::vector<LinkGap> gaps;   // by candidate, of the links across a gap
  // The heads that may follow the tails left without a link (directly, or across a gap
  // where nothing follows directly), at most MaxContinuations a tail, by tail.
  std::vector<Continuation> possible;
  SearchEnd end = SearchFinished;  // or SearchAborted
};

// Puts the candidates in the order of their clocks and links them, one progress step for
// each in each pass in the single progress dialog with progressText (nullptr: none).
ClockLinks linkCandidates(CandidateList& candidates, const char* progressText);

// How a head b may continue the tail of a by the clock: ContinuesDirectly, k > 0 across k
// missing clusters, ContinuesNot. ticks receives the step.
inline constexpr int ContinuesDirectly = 0;
inline constexpr int ContinuesNot = -1;
int continuation(const Candidate& a, const Candidate& b, uint64_t* ticks);

// Whether head b may follow the tail of a directly by the clock.
bool followsDirectly(const Candidate& a, const Candidate& b);

// The time of a cluster of the tail's stream, at its own rate.
uint64_t clusterTicks(const Candidate& a);

// The gap bridged after candidate from, or nullptr.
const LinkGap* gapAfter(const ClockLinks& links, uint32_t from);
