// Recovery of deleted and lost recordings: pack headers, chains by clock (overlapping
// clocks, a clock that continues nothing, jumps), the recovery disk end to end (a
// contiguous, a fragmented and a partly reused recording, garbage, a lost chain), their
// names, dates and bytes as copied, and the scan's progress and abort.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <tuple>
#include <vector>

#include "base/progress.h"
#include "catalogue/directory_scan.h"
#include "catalogue/recording_db.h"
#include "copy/copy_commands.h"
#include "copy/existing_files.h"
#include "recover/ac3_frames.h"
#include "recover/candidates.h"
#include "recover/clock_chains.h"
#include "recover/evidence.h"
#include "recover/mpeg_pack.h"
#include "recover/recovery.h"
#include "settings/settings.h"
#include "tests/support/copy_fixture.h"
#include "tests/support/image_recovery.h"

namespace {

constexpr uint64_t Cluster = 524288;
constexpr uint64_t Second = 27000000;

// The clusters of the stream given, one after the other.
std::vector<uint8_t> pieces(const std::vector<uint8_t>& stream, const std::vector<int>& which) {
  std::vector<uint8_t> bytes;
  for (int index : which) {
    auto from = static_cast<size_t>(index * Cluster);
    size_t to = std::min<size_t>(stream.size(), from + static_cast<size_t>(Cluster));
    bytes.insert(bytes.end(), stream.begin() + from, stream.begin() + to);
  }
  return bytes;
}

TEST(PackHeaderTest, EveryFieldOfTheHeaderIsChecked) {
  uint8_t good[PackSize];
  std::fill(std::begin(good), std::end(good), 0xFF);
  image::putPackHeader(good, 123456789, image::DvdMuxRate);
  PackHeader header;
  ASSERT_TRUE(readPackHeader(good, sizeof good, &header));
  EXPECT_EQ(header.scr, 123456789u);
  EXPECT_EQ(header.muxRate, image::DvdMuxRate);
  // The largest clock: 33 bits of base and an extension of 299.
  uint64_t largest = ((uint64_t{1} << 33) - 1) * 300 + 299;
  image::putPackHeader(good, largest, image::DvdMuxRate);
  ASSERT_TRUE(readPackHeader(good, sizeof good, &header));
  EXPECT_EQ(header.scr, largest);

  struct {
    const char* what;
    int at;
    uint8_t value;  // the byte at becomes this
  } const faults[] = {
      {"start code", 3, 0xBB},
      {"MPEG-1's 0010", 4, 0x21},
      {"first marker", 4, 0x40},
      {"second marker", 6, 0x00},
      {"third marker", 8, 0x00},
      {"extension's marker", 9, 0x00},
      {"extension of 300 or more", 9, 0xFF},
      {"mux rate's markers", 12, 0x00},
      {"mux rate 0", 10, 0x00},
      {"stuffing that is not 0xFF", 13, 0xFA},
  };
  for (const auto& fault : faults) {
    uint8_t pack[PackSize];
    std::fill(std::begin(pack), std::end(pack), 0xFF);
    image::putPackHeader(pack, 9000, image::DvdMuxRate);
    if (fault.at == 10) pack[11] = 0, pack[12] = 0x03;
    if (fault.at == 9 && fault.value == 0xFF) pack[8] |= 0x03;
    if (fault.at == 13) pack[14] = 0x00;
    pack[fault.at] = fault.value;
    EXPECT_FALSE(readPackHeader(pack, sizeof pack, &header)) << fault.what;
  }
}

// A cluster of packs one pack's time apart at the DVD rate, the first at clock first,
// as the pack writer lays them; the stream ends after packs packs when fewer than 256.
std::vector<uint8_t> clusterOf(uint64_t first, uint32_t packs = 256, uint64_t seed = 1) {
  std::vector<uint8_t> bytes = image::packStream(uint64_t{packs} * PackSize, first, seed);
  bytes.resize(Cluster, 0);
  return bytes;
}

Candidate profiled(uint32_t cluster, const std::vector<uint8_t>& bytes) {
  Candidate made;
  EXPECT_TRUE(profileCluster(cluster, bytes.data(), &made));
  return made;
}

// The candidates' chains, as their clusters, each from a head that no tail took, in the
// order of their first clusters.
std::vector<std::vector<uint32_t>> chainsOf(const std::vector<Candidate>& candidates,
                                            std::vector<uint32_t>* gaps = nullptr) {
  CandidateList list;
  for (const Candidate& candidate : candidates)
    list.add(candidate);
  ClockLinks links = linkCandidates(list, nullptr);
  std::vector<std::pair<std::vector<uint32_t>, uint32_t>> chains;
  for (uint32_t head = 0; head < list.size(); ++head) {
    if (links.taken[head]) continue;
    chains.emplace_back();
    for (uint32_t member = head; member != NoLink; member = links.next[member]) {
      chains.back().first.push_back(list.cluster(member));
      if (gapAfter(links, member)) ++chains.back().second;
    }
  }
  std::sort(chains.begin(), chains.end());
  std::vector<std::vector<uint32_t>> result;
  for (const auto& [clusters, gapCount] : chains) {
    result.push_back(clusters);
    if (gaps) gaps->push_back(gapCount);
  }
  return result;
}

const uint64_t PackTime = packTicks(image::DvdMuxRate);
// The clock of the first pack of a stream's cluster number k.
uint64_t at(uint64_t k) {
  return k * 256 * PackTime;
}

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

// A cluster of a recording's stream: cluster k of it, its first clock at(k) and offset
// later, its cuts carrying what the content of recording tells (0: nothing, as LPCM):
// the frame of AC-3 that the cut after cluster k splits checks across into cluster k + 1
// of the same recording, and into no other's.
Candidate clusterOfRecording(uint32_t cluster, int recording, uint64_t k, uint64_t offset = 0) {
  Candidate made =
      profiled(cluster, clusterOf(at(k) + offset, 256, static_cast<uint64_t>(recording)));
  if (recording == 0) return made;
  auto tailCrc = [&](uint64_t of) {
    return static_cast<uint16_t>((recording * 7919 + of * 104729) | 1);
  };
  const uint16_t Offset = 100;
  made.tailCut.audio = {CutAudioAc3, Offset, tailCrc(k), 0};
  if (k > 0) made.headCut.audio = {CutAudioAc3, Offset, ac3CrcShifted(tailCrc(k - 1), Offset), 0};
  return made;
}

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

class RecoveryTest : public CopyTest {
 protected:
  void SetUp() override {
    CopyTest::SetUp();
    setExistingFilesView(nullptr);
  }

  // Scans the recovery disk and finds what can be got back.
  void find(const image::RecoveryStreams& streams) {
    streams_ = streams;
    image::DiskImage disk = image::recoveryImage(streams, &layout_);
    saveDrive(0, disk);
    attach(1);
    ASSERT_EQ(scanDisk(), 0);
    fake::boxes.clear();
    findRecoveries("Searching", &list_);
  }

  const RecoveredItem* item(const std::string& name) const {
    for (const RecoveredItem& item : list_.items) {
      if (name == recoveredName(item)) return &item;
    }
    ADD_FAILURE() << "no item " << name;
    return nullptr;
  }

  // Copies every item into a folder of the test's own.
  std::string copyAll() {
    std::string target = folder();
    fake::targets.folders.push_back(target);
    std::vector<size_t> all;
    for (size_t i = 0; i < list_.items.size(); ++i)
      all.push_back(i);
    EXPECT_EQ(copyRecovered(list_, all, "Writing"), 0);
    return target;
  }

  image::RecoveryStreams streams_;
  image::RecoveryLayout layout_;
  RecoveryList list_;
};

TEST_F(RecoveryTest, EveryDeletedRecordingWhoseClustersAreFreeIsGotBack) {
  find(image::packStreams());
  // The four recordings, and the stray cluster as a fragment of its own.
  ASSERT_EQ(list_.items.size(), 5u) << recoveryTable(list_, "\n");
  EXPECT_NE(list_.end, SearchAborted);
  EXPECT_EQ(list_.unreadable, 0u);

  // The database still lists the contiguous recording: its informative name and start.
  const RecoveredItem* contiguous = item("0803152015 Film night.vro");
  ASSERT_NE(contiguous, nullptr);
  EXPECT_EQ(itemClusters(*contiguous), layout_.contiguous);
  EXPECT_TRUE(contiguous->complete);
  EXPECT_EQ(contiguous->recordSize, streams_.contiguous.size());
  EXPECT_EQ(+contiguous->info.year, 2008);
  EXPECT_EQ(+contiguous->info.hour, 20);
  EXPECT_EQ(+contiguous->info.minute, 15);
  // Its clock overlaps the fragmented one's, but each cluster of the fragmented one
  // has only its own next to go on to: no link was left to chance.
  EXPECT_EQ(contiguous->uncertainLinks, 0u);

  // The rest are named from their records, the part number moved as the tree moves it,
  // the lost first unit guessed, and dated by the record.
  const RecoveredItem* fragmented = item("BBBB00000000000000.vro");
  ASSERT_NE(fragmented, nullptr);
  EXPECT_EQ(itemClusters(*fragmented), layout_.fragmented);
  EXPECT_TRUE(fragmented->complete);
  EXPECT_EQ(+fragmented->info.month, layout_.fragmentedStamp.month);
  EXPECT_EQ(+fragmented->info.minute, layout_.fragmentedStamp.minute);

  // Two of its clusters went to a newer file: exactly what survives, and incomplete.
  const RecoveredItem* reused = item("CCCC00000000000000.vro");
  ASSERT_NE(reused, nullptr);
  EXPECT_FALSE(reused->complete);
  std::vector<uint32_t> surviving;
  for (uint32_t cluster : layout_.reused) {
    if (std::find(layout_.reusedTaken.begin(), layout_.reusedTaken.end(), cluster) ==
        layout_.reusedTaken.end())
      surviving.push_back(cluster);
  }
  EXPECT_EQ(itemClusters(*reused), surviving);
  EXPECT_EQ(reused->recordSize, streams_.reused.size());
  EXPECT_EQ(+reused->info.size, surviving.size() * Cluster);

  const RecoveredItem* lost =
      item("lost-" + std::string(7 - std::to_string(layout_.lost[0]).size(), '0') +
           std::to_string(layout_.lost[0]) + ".vro");
  ASSERT_NE(lost, nullptr);
  EXPECT_EQ(lost->kind, RecoveredLost);
  EXPECT_EQ(itemClusters(*lost), layout_.lost);
  EXPECT_EQ(clockText(lost->firstClock), "0:06:40");

  // A cluster of packs whose clock continues nothing is a fragment: offered alone,
  // without a name or a date, not whole.
  const RecoveredItem* stray =
      item("cluster-" + std::string(7 - std::to_string(layout_.stray).size(), '0') +
           std::to_string(layout_.stray) + ".vro");
  ASSERT_NE(stray, nullptr);
  EXPECT_EQ(itemClusters(*stray), std::vector<uint32_t>{layout_.stray});
  EXPECT_FALSE(stray->named());
  EXPECT_FALSE(stray->complete);
  EXPECT_EQ(+stray->info.year, 0);

  // Garbage is never offered, nor a cluster in use, and no cluster twice.
  std::vector<uint32_t> seen;
  for (const RecoveredItem& item : list_.items) {
    for (uint32_t cluster : itemClusters(item)) {
      EXPECT_EQ(std::count(layout_.garbage.begin(), layout_.garbage.end(), cluster), 0);
      EXPECT_EQ(std::count(seen.begin(), seen.end(), cluster), 0) << cluster;
      seen.push_back(cluster);
      if (item.kind == RecoveredDeleted) {
        EXPECT_EQ(std::count(layout_.reusedTaken.begin(), layout_.reusedTaken.end(), cluster), 0);
      }
    }
  }
}

TEST_F(RecoveryTest, CopiesHoldTheRecordingsByteForByte) {
  find(image::packStreams());
  std::string target = copyAll();
  EXPECT_TRUE(readBytes(target + "/0803152015 Film night.vro") == streams_.contiguous);
  EXPECT_TRUE(readBytes(target + "/BBBB00000000000000.vro") == streams_.fragmented);
  EXPECT_TRUE(readBytes(target + "/CCCC00000000000000.vro") ==
              pieces(streams_.reused, {0, 1, 4, 5}));
  std::string lost = "lost-" + std::string(7 - std::to_string(layout_.lost[0]).size(), '0') +
                     std::to_string(layout_.lost[0]) + ".vro";
  EXPECT_TRUE(readBytes(target + "/" + lost) == streams_.lost);
  EXPECT_TRUE(fake::boxes.empty()) << fake::boxTexts().front();
  EXPECT_EQ(copySummary.filesCopied, 5u);

  // Written again into the same folder: nothing the first copy wrote is replaced.
  fake::targets.folders.push_back(target);
  EXPECT_EQ(copyRecovered(list_, {0}, "Writing"), 0);
  EXPECT_TRUE(std::filesystem::exists(target + "/0803152015 Film night.001.vro"));
  EXPECT_TRUE(readBytes(target + "/0803152015 Film night.vro") == streams_.contiguous);
  // The numbered names were that copy's rule only: the next copy asks again.
  EXPECT_EQ(existingMode, ModeAsk);
}

TEST_F(RecoveryTest, ScanShowsItsProgressAndCanBeStopped) {
  // Stopped in the scan of the clusters: what was read so far is kept, marked partial,
  // and nothing of it is whole.
  fake::progress.abortAtPump = 12;
  find(image::packStreams());
  EXPECT_EQ(list_.end, SearchAborted);
  EXPECT_LT(list_.searched, 20u);
  for (const RecoveredItem& item : list_.items) {
    EXPECT_TRUE(item.partial);
    EXPECT_FALSE(item.complete);
  }
  EXPECT_GE(fake::progress.opened, 1);
  EXPECT_EQ(fake::progress.opened, fake::progress.closed);
  EXPECT_EQ(fake::progress.shown().file.text, "Searching");
}

// The index files of recordings are hidden in the tree but their chains are reached by
// their records: only a chain no record names is lost.
TEST_F(RecoveryTest, OnlyChainsThatNoRecordReachesAreLost) {
  settings.nameVariant = 0;
  image::DiskImage disk(image::Series::Other);
  disk.addFolder(image::DiskImage::Root, "MEDIA");
  disk.addFile(image::DiskImage::Root, "0000AAAA", "idx", 3000);
  uint32_t listed = disk.addFile(image::DiskImage::Root, "0000AAAA", "str", 2 * Cluster);
  uint32_t lost = disk.allocateChain(2);
  // A chain that runs into a listed file's chain is not lost: its clusters are not
  // all its own.
  uint32_t into = disk.allocateCluster();
  disk.setFat1(into, listed + 1);
  saveDrive(0, disk);
  attach(1);
  ASSERT_EQ(scanDisk(), 0);
  findRecoveries("Searching", &list_);
  ASSERT_EQ(list_.items.size(), 1u);
  EXPECT_EQ(itemClusters(list_.items[0]), (std::vector<uint32_t>{lost, lost + 1}));
  EXPECT_EQ(
      recoveredName(list_.items[0]),
      ("lost-" + std::string(7 - std::to_string(lost).size(), '0') + std::to_string(lost) + ".bin")
          .c_str());
  EXPECT_FALSE(list_.items[0].hasClock);
}

}  // namespace
