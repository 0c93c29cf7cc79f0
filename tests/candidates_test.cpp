// The candidate scan's clusters: runs of packs split where the stream breaks, and the
// candidate list that keeps them in a few bytes and reads them back as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "recover/candidates.h"
#include "recover/mpeg_pack.h"
#include "recover/run_content.h"
#include "tests/support/candidate_clusters.h"
#include "tests/support/image_recovery.h"
#include "tests/support/image_streams.h"

namespace {

constexpr uint64_t Cluster = 524288;
constexpr uint64_t Second = 27000000;

TEST(ClusterProfileTest, RunsOfPacksSplitWhereTheStreamBreaks) {
  // One stream throughout: head and tail at once.
  Candidate whole = profiled(5, clusterOf(at(3)));
  EXPECT_TRUE(whole.whole());
  EXPECT_EQ(whole.headPacks, 256);
  EXPECT_EQ(whole.headFirst, at(3));
  EXPECT_EQ(whole.tailLast, at(3) + 255 * PackSize * Second / (image::DvdMuxRate * 50));

  // A stream that ends inside the cluster, zeros behind it: no tail.
  Candidate ends = profiled(5, clusterOf(0, 40));
  EXPECT_EQ(ends.headPacks, 40);
  EXPECT_FALSE(ends.hasTail());

  // Stale packs of an older recording behind it: a tail of their own.
  std::vector<uint8_t> stale = clusterOf(0, 40);
  std::vector<uint8_t> older = image::packStream(216 * PackSize, 90 * Second, 2);
  std::copy(older.begin(), older.end(), stale.begin() + 40 * PackSize);
  Candidate split = profiled(5, stale);
  EXPECT_EQ(split.headPacks, 40);
  EXPECT_EQ(split.tailStart, 40);
  EXPECT_EQ(split.tailFirst, 90 * Second);

  // A clock that goes back, or jumps by more than a multiplexer holds back, splits too;
  // so does a pack whose packets do not fill it.
  struct {
    const char* what;
    void (*spoil)(std::vector<uint8_t>&);
  } const breaks[] = {
      {"clock back",
       [](std::vector<uint8_t>& b) {
         image::putPackHeader(&b[100 * PackSize], 0, image::DvdMuxRate);
       }},
      {"clock ahead by a second",
       [](std::vector<uint8_t>& b) {
         image::putPackHeader(&b[100 * PackSize], at(0) + 99 * PackTime + Second,
                              image::DvdMuxRate);
       }},
      {"another mux rate",
       [](std::vector<uint8_t>& b) {
         image::putPackHeader(&b[100 * PackSize], 100 * PackTime, image::DvdMuxRate + 1);
       }},
      {"packets that do not fill the pack",
       [](std::vector<uint8_t>& b) { b[100 * PackSize + 19] ^= 1; }},
  };
  for (const auto& spoiled : breaks) {
    SCOPED_TRACE(spoiled.what);
    std::vector<uint8_t> bytes = clusterOf(0);
    spoiled.spoil(bytes);
    Candidate made = profiled(5, bytes);
    EXPECT_EQ(made.headPacks, 100);
    EXPECT_FALSE(made.whole());
  }
}

TEST(CandidateListTest, WhatTheSearchKeepsReadsBackAsItWas) {
  std::vector<uint8_t> stream = image::recorderStream(3 * Cluster + 40 * PackSize, 12345, 41);
  std::vector<Candidate> made;
  for (uint32_t k = 0; k < 4; ++k)
    made.push_back(profileOf(stream, k));
  // A cluster of two streams, one whose rest could not be read, one of another rate.
  Candidate shared = made[3];
  shared.tailStart = 100;
  shared.tailFirst = 777;
  shared.tailLast = 9999;
  shared.tailRate = shared.headRate;
  shared.tailCut.audio = {CutAudioMpeg, 12, 0, 0x25};
  Candidate damaged = made[1];
  damaged.damaged = true;
  damaged.tailStart = Candidate::NoTail;
  damaged.headCut = CutEvidence{};
  Candidate otherRate = made[2];
  otherRate.headRate += 1;
  otherRate.tailRate = otherRate.headRate;
  CandidateList list;
  std::vector<Candidate> all = {made[0], made[1], made[2], shared, damaged, otherRate};
  for (uint32_t i = 0; i < all.size(); ++i) {
    all[i].cluster = 100 + i;
    list.add(all[i]);
  }
  for (uint32_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(i);
    Candidate back = list[i];
    const Candidate& c = all[i];
    EXPECT_EQ(back.cluster, c.cluster);
    EXPECT_EQ(back.headPacks, c.headPacks);
    EXPECT_EQ(back.tailStart, c.tailStart);
    EXPECT_EQ(back.headRate, c.headRate);
    if (c.hasTail()) {
      EXPECT_EQ(back.tailRate, c.tailRate);
    }
    EXPECT_EQ(back.headFirst, c.headFirst);
    // The last clock is kept to a tenth of a millisecond.
    EXPECT_LE(std::max(back.headLast, c.headLast) - std::min(back.headLast, c.headLast), 128u);
    EXPECT_EQ(back.damaged, c.damaged);
    EXPECT_EQ(back.startsStream, c.startsStream);
    EXPECT_EQ(back.headCut.audio.kind, c.headCut.audio.kind);
    EXPECT_EQ(back.headCut.audio.offset, c.headCut.audio.offset);
    EXPECT_EQ(back.headCut.audio.crc, c.headCut.audio.crc);
    EXPECT_EQ(back.headCut.audio.pts, c.headCut.audio.pts);
    EXPECT_EQ(back.headCut.videoFormat, c.headCut.videoFormat);
    EXPECT_EQ(back.headCut.videoPlace, c.headCut.videoPlace);
    if (c.hasTail()) {
      EXPECT_EQ(back.tailCut.audio.kind, c.tailCut.audio.kind);
      EXPECT_EQ(back.tailCut.audio.offset, c.tailCut.audio.offset);
      EXPECT_EQ(back.tailCut.audio.crc, c.tailCut.audio.crc);
      EXPECT_EQ(back.tailCut.audio.pts, c.tailCut.audio.pts);
      EXPECT_EQ(back.tailCut.videoPlace, c.tailCut.videoPlace);
    }
  }
  // By the clocks: the first at or after a clock.
  list.sortByClock();
  for (size_t i = 1; i < list.size(); ++i)
    EXPECT_LE(list.headFirst(i - 1), list.headFirst(i));
  for (size_t i = 0; i < list.size(); ++i) {
    size_t first = list.firstAtClock(list.headFirst(i));
    EXPECT_LE(first, i);
    EXPECT_EQ(list.headFirst(first), list.headFirst(i));
    if (first > 0) {
      EXPECT_LT(list.headFirst(first - 1), list.headFirst(i));
    }
  }
  EXPECT_EQ(list.firstAtClock(UINT64_MAX), list.size());
}

// A cluster of one run costs the search 24 bytes.
TEST(CandidateListTest, ACandidateOfOneRunTakes24Bytes) {
  Candidate one = profileOf(image::recorderStream(2 * Cluster, 0, 42), 0);
  ASSERT_TRUE(one.whole());
  CandidateList list;
  list.reserve(1000);
  for (uint32_t i = 0; i < 1000; ++i) {
    one.cluster = 2 + i;
    list.add(one);
  }
  EXPECT_EQ(list.bytes(), 24000u);
}

}  // namespace
