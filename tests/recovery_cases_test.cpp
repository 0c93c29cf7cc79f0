// Recovery on disks made as a recorder makes them, every recording's clock running from
// 0: a gap with another deleted recording behind, a short recording made over a longer
// deleted one, forty recordings of one clock side by side, two recordings written
// cluster by cluster in turn, a damaged root and an unreadable FAT 1 sector with a live
// record it hides, a clock that crosses its wrap, and a disk that stops answering. No
// file holds bytes of two recordings; a file called whole is byte for byte its
// recording; no name or date without evidence.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <vector>

#include "app/recovery_view.h"
#include "base/messages.h"
#include "catalogue/directory_scan.h"
#include "recover/mpeg_pack.h"
#include "recover/recovery.h"
#include "tests/support/failing_reads.h"
#include "tests/support/image_recovery.h"
#include "tests/support/image_streams.h"
#include "tests/support/mmedb_builder.h"
#include "tests/support/recovery_fixture.h"

namespace {

constexpr uint64_t Cluster = 524288;
constexpr uint64_t Pack = 2048;

// P's third cluster was taken by a newer recording; Q, deleted too, lies right behind P
// on the disk with the same clock. P goes on across the gap to its own next cluster and
// is named, not whole; Q keeps its start and is whole.
TEST_F(RecoveryCasesTest, AGapWithAnotherRecordingBehindMixesNothing) {
  std::vector<uint8_t> p = recording(4, 100, 1);
  std::vector<uint8_t> q = recording(3, 60, 2);
  std::vector<uint32_t> pClusters = scene_.freeStream(p);
  std::vector<uint32_t> qClusters = scene_.freeStream(q);
  scene_.liveFile("0000DDDD", {pClusters[2]}, Cluster, 9);
  image::Stamp pStamp{2008, 1, 11, 20, 0, 0};
  image::Stamp qStamp{2008, 2, 12, 21, 0, 0};
  scene_.deletedRecord("0000AAAA", "str", p.size(), pStamp);
  scene_.deletedRecord("0000BBBB", "str", q.size(), qStamp);
  search();
  ASSERT_EQ(list_.end, SearchFinished);
  expectNoClusterTwice();

  const RecoveredItem* first = startingAt(pClusters[0]);
  const RecoveredItem* second = startingAt(qClusters[0]);
  ASSERT_TRUE(first && second);
  expectNamed(*first, p.size(), pStamp);
  EXPECT_FALSE(first->complete);
  EXPECT_EQ(first->gaps, 1u);
  EXPECT_EQ(first->missingClusters, 1u);
  EXPECT_EQ(itemClusters(*first),
            (std::vector<uint32_t>{pClusters[0], pClusters[1], pClusters[3], pClusters[4]}));
  expectNamed(*second, q.size(), qStamp);
  EXPECT_TRUE(second->complete);
  EXPECT_EQ(itemClusters(*second), qClusters);

  std::map<std::string, std::vector<uint8_t>> copied = copyAll();
  EXPECT_TRUE(copied[recoveredId(*first)] == clustersOfStream(p, {0, 1, 3, 4}));
  EXPECT_TRUE(copied[recoveredId(*second)] == q);
}

// A long recording L (of a lower rate) was deleted; a short one S was made in its first
// clusters and deleted too. S's last cluster holds L's stale packs behind S's end: S is
// whole and dated, and the rest of L stands alone from where its packs start, not whole.
TEST_F(RecoveryCasesTest, AShortRecordingOverALongerOneEndsWhereItsStreamEnds) {
  std::vector<uint8_t> longer = recording(8, 0, 3, 1);
  std::vector<uint8_t> shorter = recording(3, 50, 4, 0, NearZero, 500);
  std::vector<uint32_t> clusters = scene_.freeStream(longer);
  scene_.writeStream({clusters[0], clusters[1], clusters[2], clusters[3]}, shorter);
  image::Stamp longStamp{2007, 6, 1, 18, 0, 0};
  image::Stamp shortStamp{2008, 7, 2, 19, 30, 0};
  scene_.deletedRecord("0000EEEE", "str", longer.size(), longStamp);
  scene_.deletedRecord("0000FFFF", "str", shorter.size(), shortStamp);
  search();
  expectNoClusterTwice();

  const RecoveredItem* s = startingAt(clusters[0]);
  ASSERT_NE(s, nullptr);
  expectNamed(*s, shorter.size(), shortStamp);
  EXPECT_TRUE(s->complete);
  EXPECT_EQ(+s->info.size, shorter.size());
  EXPECT_EQ(s->clusterCount, 4u);

  const RecoveredItem* rest = startingAt(clusters[3], 50);
  ASSERT_NE(rest, nullptr);
  EXPECT_FALSE(rest->named());
  EXPECT_FALSE(rest->complete);
  EXPECT_EQ(+rest->info.year, 0);
  EXPECT_EQ(itemClusters(*rest), (std::vector<uint32_t>{clusters[3], clusters[4], clusters[5],
                                                        clusters[6], clusters[7]}));
  // It may be L's: its stream ends where L's record does.
  ASSERT_FALSE(rest->possible.empty());
  EXPECT_EQ(+list_.records[rest->possible[0]].info.size, longer.size());

  std::map<std::string, std::vector<uint8_t>> copied = copyAll();
  EXPECT_TRUE(copied[recoveredId(*s)] == shorter);
  std::vector<uint8_t> tail(longer.begin() + 3 * Cluster + 50 * Pack, longer.end());
  EXPECT_TRUE(copied[recoveredId(*rest)] == tail);
}

// Forty recordings of one clock side by side, their records in the reverse order of
// the disk: each comes back alone, named, whole, byte for byte.
TEST_F(RecoveryCasesTest, FortyRecordingsOfOneClockSideBySideAreEachWhole) {
  std::vector<std::vector<uint8_t>> streams;
  std::vector<std::vector<uint32_t>> clusters;
  for (uint32_t r = 0; r < 40; ++r) {
    streams.push_back(recording(3, 10 + r, 100 + r));
    clusters.push_back(scene_.freeStream(streams.back()));
  }
  for (uint32_t r = 40; r-- > 0;) {
    char name[16];
    snprintf(name, sizeof name, "0000%04X", 0xA000 + r);
    scene_.deletedRecord(name, "str", streams[r].size(),
                         image::Stamp{2004, static_cast<uint8_t>(1 + r % 12),
                                      static_cast<uint8_t>(1 + r), 12, 0, 0});
  }
  search();
  expectNoClusterTwice();
  std::map<std::string, std::vector<uint8_t>> copied = copyAll();
  for (uint32_t r = 0; r < 40; ++r) {
    SCOPED_TRACE(r);
    const RecoveredItem* item = startingAt(clusters[r][0]);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->complete);
    EXPECT_EQ(item->recordSize, streams[r].size());
    EXPECT_EQ(+item->info.day, 1 + r);
    EXPECT_EQ(itemClusters(*item), clusters[r]);
    EXPECT_TRUE(copied[recoveredId(*item)] == streams[r]);
  }
}

// Two recordings written cluster by cluster in turn, their clusters alternating, every
// cut at the same clock position in both. The frame of AC-3 that each cut splits checks
// only across into the recording's own next cluster; where the cut leaves a frame whole
// or splits it at its 5/8 point (a quarter of a DVD stream's cuts), the stamp of the
// frame after the cut tells them apart when their clocks differ by the recorder's small
// offset, and the rows of the slices the cut splits when their clocks are alike: both
// come back whole, byte for byte. Streams whose content tells nothing (LPCM) are not
// decided: the pieces are listed apart with what may follow, and none is whole.
struct InTurnCase {
  const char* name;
  uint64_t secondClock;
  bool content;
};

class RecoveryCasesInTurnTest : public RecoveryCasesTest,
                                public testing::WithParamInterface<InTurnCase> {};

TEST_P(RecoveryCasesInTurnTest, RecordingsWrittenClusterByClusterInTurnComeApart) {
  const InTurnCase& c = GetParam();
  std::vector<uint8_t> a =
      c.content ? recording(4, 20, 21, 0, 0) : image::packStream(4 * Cluster + 20 * Pack, 0, 21);
  std::vector<uint8_t> b = c.content ? recording(4, 70, 22, 0, c.secondClock)
                                     : image::packStream(4 * Cluster + 70 * Pack, 0, 22);
  std::vector<uint32_t> aClusters;
  std::vector<uint32_t> bClusters;
  for (uint32_t k = 0; k < 5; ++k) {
    aClusters.push_back(scene_.freeCluster(clustersOfStream(a, {k})));
    bClusters.push_back(scene_.freeCluster(clustersOfStream(b, {k})));
  }
  image::Stamp aStamp{2009, 5, 5, 19, 0, 0};
  image::Stamp bStamp{2009, 6, 6, 20, 0, 0};
  scene_.deletedRecord("0000AAAA", "str", a.size(), aStamp);
  scene_.deletedRecord("0000BBBB", "str", b.size(), bStamp);
  search();
  expectNoClusterTwice();
  const RecoveredItem* first = startingAt(aClusters[0]);
  const RecoveredItem* second = startingAt(bClusters[0]);
  ASSERT_TRUE(first && second);
  if (c.content) {
    EXPECT_EQ(list_.items.size(), 2u) << recoveryTable(list_, "\n");
    EXPECT_EQ(itemClusters(*first), aClusters);
    EXPECT_EQ(itemClusters(*second), bClusters);
    expectNamed(*first, a.size(), aStamp);
    expectNamed(*second, b.size(), bStamp);
    EXPECT_TRUE(first->complete);
    EXPECT_TRUE(second->complete);
    std::map<std::string, std::vector<uint8_t>> copied = copyAll();
    EXPECT_TRUE(copied[recoveredId(*first)] == a);
    EXPECT_TRUE(copied[recoveredId(*second)] == b);
    return;
  }
  for (const RecoveredItem& item : list_.items)
    EXPECT_FALSE(item.complete) << recoveredName(item);
  // Each recording's first cluster may go on in either's second.
  EXPECT_EQ(first->continuations, (std::vector<uint32_t>{aClusters[1], bClusters[1]}));
  EXPECT_EQ(second->continuations, (std::vector<uint32_t>{aClusters[1], bClusters[1]}));
}

INSTANTIATE_TEST_SUITE_P(, RecoveryCasesInTurnTest,
                         testing::Values(InTurnCase{"AMillisecondApart", ClockRate / 1000, true},
                                         InTurnCase{"OneClock", 0, true},
                                         InTurnCase{"NothingTellsThemApart", 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A root whose first 48 bytes are zero stops the tree, and so does a FAT 1 sector that
// cannot be read: the search goes on, and the live and the deleted recording come back
// whole, byte for byte, the live one listed as live. Where MME.DB lists the live one, it
// is whole with the duration MME.DB gives, and named as the tree names it.
struct Damage {
  const char* name;
  bool zeroRoot;
  bool badFatSector;
  bool database;
};

class RecoveryCasesDamageTest : public RecoveryCasesTest,
                                public testing::WithParamInterface<Damage> {};

TEST_P(RecoveryCasesDamageTest, DamagedRootAndFatAreSearched) {
  const Damage& damage = GetParam();
  std::vector<uint8_t> live = recording(2, 20, 21);
  std::vector<uint8_t> gone = recording(2, 90, 22);
  image::Stamp liveStamp{2010, 5, 5, 20, 0, 0};
  image::Stamp goneStamp{2009, 9, 9, 9, 0, 0};
  std::string liveName = mmedb::partName(2, "0000C0DE");
  std::vector<uint32_t> liveClusters = scene_.liveStream(liveName, live, liveStamp);
  std::vector<uint32_t> goneClusters = scene_.freeStream(gone);
  scene_.deletedRecord("0000AAAA", "str", gone.size(), goneStamp);
  if (damage.database) {
    mmedb::Database database;
    mmedb::Recording concert;
    concert.title = "Concert";
    concert.start = {2010, 5, 5, 20, 0, 0};
    concert.nameTime = {2010, 5, 5, 20, 0};
    concert.parts = {{liveName, live.size(), image::streamSeconds(live)}};
    database.recordings = {concert};
    mmedb::addTo(disk_, database);
  }
  if (damage.zeroRoot) std::fill_n(disk_.records(image::DiskImage::Root)[0].bytes, 48, 0);
  saveDrive(0, disk_);
  attach(1);
  if (damage.badFatSector) {
    faulty::install(true);
    // The sector of FAT 1 that holds the deleted recording's entries.
    faulty::addBadSectors(disk_.fat1Start() + goneClusters[0] / 128, 1);
  }
  EXPECT_NE(scanDisk(), 0);
  fake::boxes.clear();
  findRecoveries("Searching", &list_);
  ASSERT_EQ(list_.end, SearchFinished) << testing::PrintToString(fake::boxTexts());
  EXPECT_EQ(list_.fatSectorsUnreadable, damage.badFatSector ? 1u : 0u);

  const RecoveredItem* kept = startingAt(liveClusters[0]);
  const RecoveredItem* deleted = startingAt(goneClusters[0]);
  ASSERT_TRUE(kept && deleted);
  expectNamed(*kept, live.size(), liveStamp);
  EXPECT_TRUE(kept->complete);
  EXPECT_EQ(kept->kind, RecoveredLive);
  EXPECT_EQ(recoveredName(*kept),
            damage.database ? "1005052000 Concert.vro" : liveName.substr(4) + ".vro");
  EXPECT_EQ((kept->evidence & EvidenceDuration) != 0, damage.database);
  expectNamed(*deleted, gone.size(), goneStamp);
  EXPECT_TRUE(deleted->complete);
  EXPECT_EQ(deleted->kind, RecoveredDeleted);
  std::map<std::string, std::vector<uint8_t>> copied = copyAll();
  EXPECT_TRUE(copied[recoveredId(*kept)] == live);
  EXPECT_TRUE(copied[recoveredId(*deleted)] == gone);
}

INSTANTIATE_TEST_SUITE_P(
    , RecoveryCasesDamageTest,
    testing::Values(Damage{"Root", true, false, false}, Damage{"Fat1Sector", false, true, false},
                    Damage{"Both", true, true, false},
                    Damage{"RootMmeDbListingTheLiveRecording", true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A stream whose clock crosses the wrap of its 33-bit base is one item. Its clock starts
// where no recording's does (a recorder's start near 0): no record names it, though its
// record is the one it may be.
TEST_F(RecoveryCasesTest, AClockCrossingItsWrapStaysOneRecording) {
  uint64_t start = ClockWrap - 2 * 256 * packTicks(image::DvdMuxRate) - 12345;
  std::vector<uint8_t> stream = recording(4, 33, 30, 0, start);
  std::vector<uint32_t> clusters = scene_.freeStream(stream);
  scene_.deletedRecord("0000AAAA", "str", stream.size(), image::Stamp{2003, 3, 3, 3, 0, 0});
  search();
  ASSERT_EQ(list_.items.size(), 1u) << recoveryTable(list_, "\n");
  const RecoveredItem& item = list_.items[0];
  EXPECT_EQ(itemClusters(item), clusters);
  EXPECT_FALSE(item.named());
  EXPECT_FALSE(item.complete);
  ASSERT_EQ(item.possible.size(), 1u);
  EXPECT_EQ(+list_.records[item.possible[0]].info.size, stream.size());
  std::vector<uint8_t> copied = copyAll()[recoveredId(item)];
  EXPECT_TRUE(copied.size() >= stream.size() &&
              std::equal(stream.begin(), stream.end(), copied.begin()));
}

// A disk that stops answering in the middle of the search: the search ends there, says
// so, and keeps what it found, partial; nothing found before is called whole.
TEST_F(RecoveryCasesTest, ADiskThatStopsAnsweringEndsTheSearchAndKeepsWhatWasFound) {
  std::vector<uint32_t> earlyClusters = recordingBeforeOldBytes();
  scene_.deletedRecord("0000AAAA", "str", recording(2, 40, 40).size(),
                       image::Stamp{2002, 2, 2, 2, 0, 0});
  std::vector<uint8_t> late = recording(2, 10, 41);
  scene_.freeStream(late);
  stopAnsweringAfter(earlyClusters);
  findRecoveries("Searching", &list_);
  EXPECT_EQ(list_.end, SearchDiskStopped) << list_.searched;
  EXPECT_GE(list_.unreadable, 32u)
      << list_.searched << " " << list_.candidates << " " << list_.holes;
  const RecoveredItem* item = startingAt(earlyClusters[0]);
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->partial);
  EXPECT_FALSE(item->complete);
}

// The window's search on such a disk says that the disk stopped answering, never that
// nothing was found, and keeps what was found before.
TEST_F(RecoveryCasesTest, TheWindowTellsADiskThatStoppedAndKeepsWhatWasFound) {
  std::vector<uint32_t> earlyClusters = recordingBeforeOldBytes();
  stopAnsweringAfter(earlyClusters);
  fake::boxes.clear();
  ASSERT_EQ(searchRecoveries("Searching", true), 0);
  EXPECT_EQ(fake::boxTexts(), std::vector<std::string>{messageText(MsgDiskStopped)});
  const RecoveryList* kept = keptRecoveries();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->end, SearchDiskStopped);
  list_ = *kept;
  const RecoveredItem* item = startingAt(earlyClusters[0]);
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->partial);
}

}  // namespace
