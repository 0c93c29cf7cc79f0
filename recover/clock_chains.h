// Chains of candidates by their clocks: cluster B follows cluster A when B's first
// pack continues A's last pack in time: later, by no more than a second. Of the
// candidates that continue A equally well (within a tolerance taken from A's mux rate
// of the earliest continuation), the nearest following cluster on disk is taken, and
// the link is marked uncertain. Candidates are linked in the order of their clusters,
// and a cluster follows at most one other, so two recordings of the same clock that
// lie interleaved on the disk come apart as they were written.
#pragma once

#include <cstdint>
#include <vector>

#include "recover/candidates.h"

inline constexpr uint32_t NoLink = 0xFFFFFFFFu;

// The links between candidates, a few bytes for each: which one follows which.
struct ClockLinks {
  std::vector<uint32_t> next;   // of each candidate: the one that follows it, or NoLink
  std::vector<uint32_t> heads;  // the candidates that follow none, in the order of the disk:
                                // each starts a chain
  std::vector<bool> uncertain;  // of each candidate: its link was settled by the disk
};

// Links the candidates (in the order of their clusters) by their clocks.
ClockLinks linkByClock(const std::vector<Candidate>& candidates);

// The candidates of the chain that starts at head, in the chain's order.
std::vector<uint32_t> chainMembers(const ClockLinks& links, uint32_t head);

// The tolerance within which two continuations of a cluster of the mux rate count as
// equally good, in clock ticks.
uint64_t linkTolerance(uint32_t muxRate);
