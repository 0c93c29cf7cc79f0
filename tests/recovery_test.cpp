// Recovery of deleted and lost recordings: pack headers, and the recovery disk end to
// end (a contiguous, a fragmented and a partly reused recording, garbage, a lost chain),
// their names, dates and bytes as copied, and the scan's progress and abort.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "base/progress.h"
#include "catalogue/directory_scan.h"
#include "catalogue/recording_db.h"
#include "copy/copy_commands.h"
#include "copy/existing_files.h"
#include "recover/mpeg_pack.h"
#include "recover/recovery.h"
#include "tests/support/image_recovery.h"
#include "tests/support/recovery_fixture.h"

namespace {

constexpr uint64_t Cluster = 524288;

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

}  // namespace
