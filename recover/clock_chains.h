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
// A tail left without a link lists the heads that remain possible for it (at most
// MaxContinuations). The candidates are put in the order of their heads' clocks.
#pragma once

#include <cstdint>
#include <vector>

#include "recover/candidates.h"

inline constexpr uint32_t NoLink = 0xFFFFFFFFu;
inline constexpr uint32_t MaxGapClusters = 64;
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

// How a head b may continue the tail of a by the clock: 0 directly, k > 0 across k missing
// clusters, -1 not at all. ticks receives the step.
int continuation(const Candidate& a, const Candidate& b, uint64_t* ticks);

// The time of a cluster of the tail's stream, at its own rate.
uint64_t clusterTicks(const Candidate& a);

// The gap bridged after candidate from, or nullptr.
const LinkGap* gapAfter(const ClockLinks& links, uint32_t from);
