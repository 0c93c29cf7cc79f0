// Links between candidate clusters by their clocks and the content across their cuts:
// only where the evidence rules out every other head and tail, across the clock's wrap,
// what may follow an undecided tail, and forty recordings of one clock side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "recover/candidates.h"
#include "recover/clock_chains.h"
#include "recover/mpeg_pack.h"
#include "tests/support/candidate_clusters.h"

namespace {

constexpr uint64_t Second = 27000000;

TEST(ClockChainTest, ALinkIsMadeOnlyWhereTheEvidenceRulesOutEveryOther) {
  struct Cluster {
    uint32_t cluster;
    int recording;  // whose content it holds (0: none that tells)
    uint64_t k;     // its place in the recording's stream
    uint64_t offset = 0;
  };
  struct Case {
    const char* what;
    std::vector<Cluster> clusters;
    std::vector<std::vector<uint32_t>> chains;
    std::vector<uint32_t> gaps;
  } const cases[] = {
      {"one recording in order", {{10, 1, 0}, {11, 1, 1}, {12, 1, 2}}, {{10, 11, 12}}, {0}},
      {"scattered backwards", {{5, 1, 2}, {9, 1, 1}, {20, 1, 0}}, {{20, 9, 5}}, {0}},
      // Without content, a cluster that only one tail and one head fit by the clock.
      {"alone on the disk, nothing to tell", {{10, 0, 0}, {11, 0, 1}}, {{10, 11}}, {0}},
      // Two recordings of one clock, their clusters alternating: the frames split by the
      // cuts tell them apart.
      {"two of one clock interleaved",
       {{10, 1, 0}, {11, 2, 0}, {12, 1, 1}, {13, 2, 1}, {14, 1, 2}, {15, 2, 2}},
       {{10, 12, 14}, {11, 13, 15}},
       {0, 0}},
      // The same with nothing that tells: every cut could go either way, and the disk's
      // order is no evidence.
      {"two of one clock interleaved, nothing to tell",
       {{10, 0, 0}, {11, 0, 0}, {12, 0, 1}, {13, 0, 1}},
       {{10}, {11}, {12}, {13}},
       {0, 0, 0, 0}},
      // A head that the content proves beats one that only the clock allows.
      {"proven before possible", {{10, 1, 0}, {11, 0, 1}, {12, 1, 1}}, {{10, 12}, {11}}, {0, 0}},
      // Two copies of one cluster: both check with the tail, neither is taken.
      {"a cluster twice", {{10, 1, 0}, {11, 1, 1}, {12, 1, 1}}, {{10}, {11}, {12}}, {0, 0, 0}},
      // The frame split by the cut of another recording does not check.
      {"another recording's cluster at the next clock",
       {{10, 1, 0}, {11, 2, 1}},
       {{10}, {11}},
       {0, 0}},
      // P's second cluster went to a newer recording: the one missing lies between on the
      // disk. Q of the same clock lies behind and stays whole.
      {"a gap with another recording behind",
       {{10, 1, 0}, {12, 1, 2}, {13, 1, 3}, {14, 2, 0}, {15, 2, 1}, {16, 2, 2}, {17, 2, 3}},
       {{10, 12, 13}, {14, 15, 16, 17}},
       {1, 0}},
      // Another recording's cluster k clusters on fits the clock as well, but the clusters
      // between on the disk are not the k missing: no link.
      {"a gap into another recording's head",
       {{10, 1, 0}, {11, 1, 1}, {30, 2, 3}},
       {{10, 11}, {30}},
       {0, 0}},
      // Two heads fit across gaps, each with the clusters between on the disk: neither.
      {"two heads across gaps",
       {{10, 0, 0}, {12, 1, 2}, {13, 2, 3}},
       {{10}, {12}, {13}},
       {0, 0, 0}},
      {"a clock that continues nothing",
       {{10, 1, 0}, {11, 1, 1, 5000 * Second}},
       {{10}, {11}},
       {0, 0}},
      {"a jump backwards breaks", {{10, 0, 5}, {11, 0, 0}}, {{10}, {11}}, {0, 0}},
      // Half a cluster's time after the last pack is no step of the stream, and no whole
      // number of clusters either.
      {"half a cluster later breaks",
       {{10, 0, 0}, {11, 0, 1, 140 * PackTime}},
       {{10}, {11}},
       {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Candidate> candidates;
    for (const Cluster& cluster : c.clusters)
      candidates.push_back(
          clusterOfRecording(cluster.cluster, cluster.recording, cluster.k, cluster.offset));
    std::vector<uint32_t> gaps;
    EXPECT_EQ(chainsOf(candidates, &gaps), c.chains);
    EXPECT_EQ(gaps, c.gaps);
  }
}

TEST(ClockChainTest, AcrossTheClocksWrapTheStreamGoesOn) {
  std::vector<Candidate> candidates = {
      profiled(10, clusterOf(ClockWrap - 256 * PackTime - 5 * PackTime)),
      profiled(11, clusterOf((ClockWrap - 5 * PackTime) % ClockWrap)),
      profiled(12, clusterOf(251 * PackTime))};
  EXPECT_EQ(chainsOf(candidates), (std::vector<std::vector<uint32_t>>{{10, 11, 12}}));
}

// Where nothing decides, the tail is left without a link and lists the heads that may
// follow it, with how many may follow it and how many tails may come before each.
TEST(ClockChainTest, WhatMayFollowAnUndecidedTailIsListed) {
  CandidateList list;
  for (const auto& [cluster, k] : {std::pair<uint32_t, uint64_t>{10, 0}, {11, 0}, {12, 1}, {13, 1}})
    list.add(clusterOfRecording(cluster, 0, k));
  ClockLinks links = linkCandidates(list, nullptr);
  std::vector<std::tuple<uint32_t, uint32_t, int, int>> possible;
  for (const Continuation& c : links.possible)
    possible.emplace_back(list.cluster(c.tail), list.cluster(c.head), c.tailOptions, c.headOptions);
  std::sort(possible.begin(), possible.end());
  EXPECT_EQ(possible, (std::vector<std::tuple<uint32_t, uint32_t, int, int>>{
                          {10, 12, 2, 2}, {10, 13, 2, 2}, {11, 12, 2, 2}, {11, 13, 2, 2}}));
}

TEST(ClockChainTest, FortyRecordingsOfOneClockSideBySideComeApart) {
  std::vector<Candidate> candidates;
  uint32_t cluster = 100;
  for (int recording = 1; recording <= 40; ++recording) {
    for (uint64_t k = 0; k < 3; ++k)
      candidates.push_back(clusterOfRecording(cluster++, recording, k));
  }
  std::vector<std::vector<uint32_t>> chains = chainsOf(candidates);
  ASSERT_EQ(chains.size(), 40u);
  for (uint32_t r = 0; r < 40; ++r)
    EXPECT_EQ(chains[r], (std::vector<uint32_t>{100 + 3 * r, 101 + 3 * r, 102 + 3 * r}));
}

}  // namespace
