// Recovery of deleted and lost recordings: pack headers, chains by clock (overlapping
// clocks, a clock that continues nothing, jumps), the recovery disk end to end (a
// contiguous, a fragmented and a partly reused recording, garbage, a lost chain), their
// names, dates and bytes as copied, and the scan's progress and abort.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "base/main_window.h"
#include "base/progress.h"
#include "catalogue/directory_scan.h"
#include "catalogue/recording_db.h"
#include "copy/copy_commands.h"
#include "copy/existing_files.h"
#include "recover/candidates.h"
#include "recover/clock_chains.h"
#include "recover/mpeg_pack.h"
#include "recover/recovery.h"
#include "settings/settings.h"
#include "tests/support/copy_fixture.h"
#include "tests/support/image_recovery.h"

namespace {

constexpr uint64_t Cluster = 524288;
constexpr uint64_t Second = 27000000;

std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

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

Candidate candidate(uint32_t cluster, uint64_t first, uint64_t last) {
  uint8_t head[PackSize];
  uint8_t tail[PackSize];
  image::putPackHeader(head, first, image::DvdMuxRate);
  image::putPackHeader(tail, last, image::DvdMuxRate);
  Candidate made;
  EXPECT_TRUE(candidateOf(cluster, head, tail, &made));
  return made;
}

// The chains as their clusters, and the uncertain links of each.
std::vector<std::vector<uint32_t>> clustersOf(const std::vector<Candidate>& candidates,
                                              std::vector<uint32_t>* uncertain = nullptr) {
  ClockLinks links = linkByClock(candidates);
  std::vector<std::vector<uint32_t>> result;
  for (uint32_t head : links.heads) {
    result.emplace_back();
    uint32_t count = 0;
    for (uint32_t member : chainMembers(links, head)) {
      result.back().push_back(candidates[member].cluster);
      if (links.next[member] != NoLink && links.uncertain[member]) ++count;
    }
    if (uncertain) uncertain->push_back(count);
  }
  return result;
}

TEST(ClockChainTest, ClustersFollowTheirClockAndTheDisk) {
  const uint64_t pack = packTicks(image::DvdMuxRate);
  const uint64_t span = 255 * pack;  // a cluster of 256 packs
  auto at = [&](int k) { return uint64_t(k) * (span + pack); };
  struct Case {
    const char* what;
    std::vector<Candidate> candidates;  // in the order of their clusters
    std::vector<std::vector<uint32_t>> chains;
    std::vector<uint32_t> uncertain;
  } const cases[] = {
      {"one recording in order",
       {candidate(10, at(0), at(0) + span), candidate(11, at(1), at(1) + span),
        candidate(12, at(2), at(2) + span)},
       {{10, 11, 12}},
       {0}},
      {"scattered over the disk, backwards",
       {candidate(5, at(2), at(2) + span), candidate(9, at(1), at(1) + span),
        candidate(20, at(0), at(0) + span)},
       {{20, 9, 5}},
       {0}},
      // Two recordings of the same clock interleaved on the disk come apart as written;
      // the first cluster's choice between them is uncertain.
      {"two recordings whose clocks overlap",
       {candidate(10, at(0), at(0) + span), candidate(11, at(0), at(0) + span),
        candidate(12, at(1), at(1) + span), candidate(13, at(1), at(1) + span),
        candidate(14, at(2), at(2) + span), candidate(15, at(2), at(2) + span)},
       {{10, 12, 14}, {11, 13, 15}},
       {2, 0}},
      {"a clock that continues nothing",
       {candidate(10, at(0), at(0) + span), candidate(11, 5000 * Second, 5000 * Second + span),
        candidate(12, at(1), at(1) + span)},
       {{10, 12}, {11}},
       {0, 0}},
      {"a jump backwards breaks",
       {candidate(10, at(5), at(5) + span), candidate(11, at(0), at(0) + span)},
       {{10}, {11}},
       {0, 0}},
      {"a jump of more than a second breaks",
       {candidate(10, 0, span), candidate(11, span + Second + 1, 2 * span + Second)},
       {{10}, {11}},
       {0, 0}},
      {"a jump of up to a second holds",
       {candidate(10, 0, span), candidate(11, span + Second, 2 * span + Second)},
       {{10, 11}},
       {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint32_t> uncertain;
    EXPECT_EQ(clustersOf(c.candidates, &uncertain), c.chains);
    EXPECT_EQ(uncertain, c.uncertain);
  }
  // A cluster whose last pack is no pack of its stream ends its chain.
  uint8_t head[PackSize];
  image::putPackHeader(head, 0, image::DvdMuxRate);
  uint8_t zeros[PackSize] = {};
  Candidate last;
  ASSERT_TRUE(candidateOf(7, head, zeros, &last));
  EXPECT_FALSE(last.hasLastClock());
  EXPECT_EQ(clustersOf({last, candidate(8, pack, span)}),
            (std::vector<std::vector<uint32_t>>{{7}, {8}}));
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
      if (name == item.name) return &item;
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
  ASSERT_EQ(list_.items.size(), 4u);
  EXPECT_FALSE(list_.aborted);
  EXPECT_EQ(list_.unreadable, 0u);

  // The database still lists the contiguous recording: its informative name and start.
  const RecoveredItem* contiguous = item("0803152015 Film night.vro");
  ASSERT_NE(contiguous, nullptr);
  EXPECT_EQ(contiguous->clusters, layout_.contiguous);
  EXPECT_TRUE(contiguous->complete);
  EXPECT_EQ(contiguous->recordSize, streams_.contiguous.size());
  EXPECT_EQ(+contiguous->info.year, 2008);
  EXPECT_EQ(+contiguous->info.hour, 20);
  EXPECT_EQ(+contiguous->info.minute, 15);
  // Its clock overlaps the fragmented one's: the ties were settled by the disk.
  EXPECT_GT(contiguous->uncertainLinks, 0u);

  // The rest are named from their records, the part number moved as the tree moves it,
  // the lost first unit guessed, and dated by the record.
  const RecoveredItem* fragmented = item("BBBB00000000000000.vro");
  ASSERT_NE(fragmented, nullptr);
  EXPECT_EQ(fragmented->clusters, layout_.fragmented);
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
  EXPECT_EQ(reused->clusters, surviving);
  EXPECT_EQ(reused->recordSize, streams_.reused.size());
  EXPECT_EQ(+reused->info.size, surviving.size() * Cluster);

  const RecoveredItem* lost =
      item("lost-" + std::string(7 - std::to_string(layout_.lost[0]).size(), '0') +
           std::to_string(layout_.lost[0]) + ".vro");
  ASSERT_NE(lost, nullptr);
  EXPECT_EQ(lost->kind, RecoveredLost);
  EXPECT_EQ(lost->clusters, layout_.lost);
  EXPECT_EQ(clockText(lost->firstClock), "0:06:40");

  // Garbage and a lone pack header are never offered, nor a cluster in use.
  for (const RecoveredItem& item : list_.items) {
    for (uint32_t cluster : item.clusters) {
      EXPECT_EQ(std::count(layout_.garbage.begin(), layout_.garbage.end(), cluster), 0);
      EXPECT_NE(cluster, layout_.stray);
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
  EXPECT_EQ(copySummary.filesCopied, 4u);

  // Written again into the same folder: nothing the first copy wrote is replaced.
  fake::targets.folders.push_back(target);
  EXPECT_EQ(copyRecovered(list_, {0}, "Writing"), 0);
  EXPECT_TRUE(std::filesystem::exists(target + "/0803152015 Film night.001.vro"));
  EXPECT_TRUE(readBytes(target + "/0803152015 Film night.vro") == streams_.contiguous);
}

TEST_F(RecoveryTest, ScanShowsItsProgressAndCanBeStopped) {
  fake::progress.abortAtPump = 3;
  find(image::packStreams());
  EXPECT_TRUE(list_.aborted);
  EXPECT_TRUE(list_.items.empty());
  EXPECT_EQ(fake::progress.opened, 1);
  EXPECT_EQ(fake::progress.closed, 1);
  EXPECT_EQ(fake::progressText(ProgressFileText), "Searching");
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
  EXPECT_EQ(list_.items[0].clusters, (std::vector<uint32_t>{lost, lost + 1}));
  EXPECT_STREQ(list_.items[0].name, ("lost-" + std::string(7 - std::to_string(lost).size(), '0') +
                                     std::to_string(lost) + ".bin")
                                        .c_str());
  EXPECT_FALSE(list_.items[0].hasClock);
}

}  // namespace
