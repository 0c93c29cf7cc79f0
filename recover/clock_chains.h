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

struct ClockChain {
  std::vector<uint32_t> members;  // candidate indices, in the chain's order
  uint32_t uncertainLinks = 0;
};

// The chains of the candidates (in the order of their clusters): every candidate that
// follows no other starts one.
std::vector<ClockChain> chainByClock(const std::vector<Candidate>& candidates);

// The tolerance within which two continuations of a cluster of the mux rate count as
// equally good, in clock ticks.
uint64_t linkTolerance(uint32_t muxRate);
