// Root files against MME.DB and their FAT 1 chains: the match, the e1 and e2 marks with
// their sizes, the boxes shown once per run, and what a chain can hold.
#include <gtest/gtest.h>

#include <cstring>

#include "base/messages.h"
#include "catalogue/recording_db.h"
#include "disk/fat.h"
#include "disk/recorder_disk.h"
#include "settings/settings.h"
#include "tests/support/engine_test.h"
#include "tests/support/mmedb_builder.h"

namespace {

constexpr uint64_t Cluster = 524288;

// NodeInfo is packed: its fields are compared as values (+field), never bound to a
// reference.
NodeInfo infoOf(const image::Record& record) {
  NodeInfo info;
  memcpy(&info, record.bytes + 90, sizeof info);
  return info;
}

class ChainCheckTest : public EngineTest {
 protected:
  void open(image::DiskImage& disk) { openDisk(disk, true); }
};

TEST_F(ChainCheckTest, WhatChainsHold) {
  image::DiskImage disk;  // 512 clusters
  uint32_t one = disk.allocateChain(1);
  uint32_t three = disk.allocateChain(3);
  uint32_t freeFirst = disk.allocateChain(2);
  disk.setFat1(freeFirst, 0);
  uint32_t freeSecond = disk.allocateChain(3);
  disk.setFat1(freeSecond + 1, 0);
  uint32_t beyond = disk.allocateChain(4);
  disk.setFat1(beyond + 2, 512);
  uint32_t loop = disk.allocateChain(3);
  disk.setFat1(loop + 2, loop + 1);
  uint32_t self = disk.allocateChain(1);
  disk.setFat1(self, self);
  uint32_t longLoop = disk.allocateChain(6);
  disk.setFat1(longLoop + 5, longLoop + 3);
  // A chain that feeds into another one ends as that one ends.
  uint32_t intoLoop = disk.allocateChain(2);
  disk.setFat1(intoLoop + 1, longLoop + 4);
  uint32_t intoThree = disk.allocateChain(1);
  disk.setFat1(intoThree, three + 1);
  open(disk);
  struct {
    const char* what;
    uint32_t first;
    bool ok;
    uint64_t bytes;
  } const cases[] = {
      {"one cluster", one, true, Cluster},
      {"three clusters", three, true, 3 * Cluster},
      {"no cluster (the end mark)", 0x0FFFFFFF, true, 0},
      {"first cluster 0", 0, false, 0},
      {"first cluster beyond the table", 512, false, 0},
      {"first cluster marked free", freeFirst, false, 0},
      {"second cluster marked free", freeSecond, false, Cluster},
      {"third link beyond the table", beyond, false, 2 * Cluster},
      {"loop back to the second cluster", loop, false, 3 * Cluster},
      {"cluster naming itself", self, false, Cluster},
      {"loop far behind the first cluster", longLoop, false, 6 * Cluster},
      {"inside a loop", longLoop + 4, false, 3 * Cluster},
      {"into a loop", intoLoop, false, 5 * Cluster},
      {"into a sound chain", intoThree, true, 3 * Cluster},
  };
  for (const auto& c : cases) {
    ChainCapacity capacity = chainCapacity(c.first);
    EXPECT_EQ(capacity.ok, c.ok) << c.what;
    EXPECT_EQ(capacity.bytes, c.bytes) << c.what;
  }
}

TEST_F(ChainCheckTest, MatchedFilesAgainstTheirEntries) {
  image::DiskImage disk;
  mmedb::Database database;
  struct {
    const char* prefix;
    uint64_t directorySize;
    uint64_t databaseSize;
    int brokenLink;  // -1: none; else the cluster (from 0) whose entry becomes 0
    int endAfter;    // -1: as built; else the chain ends after that many clusters
    uint16_t kind;
    uint64_t sizeAfter;
  } const cases[] = {
      {"0000AAAA", 1000, 1000, -1, -1, KindFile, 1000},
      {"0000BBBB", 600000, 500000, -1, -1, KindSizeMismatch, 600000},
      {"0000CCCC", 700000, 1, -1, -1, KindSizeMismatch, 700000},
      {"0000DDDD", 3 * Cluster, 1, 1, -1, KindChainError, Cluster},
      {"0000EEEE", 3 * Cluster, 1, -1, 2, KindChainError, 2 * Cluster},
      {"0000FFFF", 3 * Cluster, 3 * Cluster, 0, -1, KindFile, 3 * Cluster},  // sizes agree
  };
  for (const auto& c : cases) {
    std::string name = mmedb::partName(2, c.prefix);
    uint32_t first = disk.addFile(image::DiskImage::Root, name, "str", c.directorySize);
    if (c.brokenLink >= 0) disk.setFat1(first + c.brokenLink, 0);
    if (c.endAfter >= 0) disk.setFat1(first + c.endAfter - 1, 0x0FFFFFFF);
    mmedb::Recording recording;
    recording.parts = {{name, c.databaseSize, 60}};
    database.recordings.push_back(recording);
  }
  mmedb::addTo(disk, database);
  open(disk);

  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    NodeInfo info = infoOf(disk.records(image::DiskImage::Root)[2 + i]);
    EXPECT_EQ(matchRecording(mmedb::partName(2, c.prefix).c_str(), &info), static_cast<int>(i));
    EXPECT_EQ(+info.kind, c.kind) << c.prefix;
    EXPECT_EQ(+info.size, c.sizeAfter) << c.prefix;
  }
  // Each box once, however many files carry the mark.
  EXPECT_EQ(fake::boxTexts(), (std::vector<std::string>{messageLines({141, 142, 143}),
                                                        messageLines({138, 139, 152})}));

  NodeInfo info = infoOf(disk.records(image::DiskImage::Root)[3]);
  EXPECT_EQ(matchRecording(mmedb::partName(2, "0000XXXX").c_str(), &info), -1);
  EXPECT_EQ(+info.kind, KindFile);

  // The boxes belong to the run: a reloaded database shows neither again.
  ASSERT_EQ(reloadRecordingDatabase(), 0);
  fake::boxes.clear();
  for (size_t i : {1, 3}) {
    info = infoOf(disk.records(image::DiskImage::Root)[2 + i]);
    matchRecording(mmedb::partName(2, cases[i].prefix).c_str(), &info);
  }
  EXPECT_TRUE(fake::boxes.empty());
  resetRecordingWarnings();
  info = infoOf(disk.records(image::DiskImage::Root)[3]);
  matchRecording(mmedb::partName(2, cases[1].prefix).c_str(), &info);
  EXPECT_EQ(fake::boxTexts(), std::vector<std::string>{messageLines({141, 142, 143})});
}

TEST_F(ChainCheckTest, MatchingNeedsExactNamesAndInformativeNames) {
  image::DiskImage disk;
  mmedb::Database database;
  mmedb::Recording recording;
  recording.parts = {{mmedb::partName(2, "0000abcd"), 1000, 60}};
  database.recordings = {recording};
  mmedb::addTo(disk, database);
  open(disk);
  NodeInfo info{};
  info.kind = KindFile;
  info.size = 1000;
  EXPECT_EQ(matchRecording(mmedb::partName(2, "0000abcd").c_str(), &info), 0);
  EXPECT_EQ(matchRecording(mmedb::partName(2, "0000ABCD").c_str(), &info), -1);
  EXPECT_EQ(matchRecording("0000abcd", &info), -1);
  settings.nameVariant = 1;
  EXPECT_EQ(matchRecording(mmedb::partName(2, "0000abcd").c_str(), &info), -1);
}

TEST_F(ChainCheckTest, EmptyFilesWithoutAClusterAreSound) {
  image::DiskImage disk;
  mmedb::Database database;
  mmedb::Recording recording;
  recording.parts = {{mmedb::partName(2, "0000EEEE"), 1000, 60}};
  database.recordings = {recording};
  mmedb::addTo(disk, database);
  disk.addFile(image::DiskImage::Root, "0000ZERO", "str", 0);
  disk.addFile(image::DiskImage::Root, mmedb::partName(2, "0000EEEE"), "str", 0);
  open(disk);
  const auto& records = disk.records(image::DiskImage::Root);
  NodeInfo info = infoOf(records[2]);
  ASSERT_EQ(+info.firstCluster, 0u);
  checkChain(&info);
  EXPECT_EQ(+info.kind, KindFile);
  // Matched against an entry of another size, the empty file's size is only a mismatch.
  info = infoOf(records[3]);
  EXPECT_EQ(matchRecording(mmedb::partName(2, "0000EEEE").c_str(), &info), 0);
  EXPECT_EQ(+info.kind, KindSizeMismatch);
  EXPECT_EQ(fake::boxTexts(), std::vector<std::string>{messageLines({141, 142, 143})});
}

TEST_F(ChainCheckTest, LoopsBehindTheFilesSizeMarkTheChainAndKeepTheSize) {
  // Chains of a thousand root files each come back to their own last cluster, far
  // behind the one cluster their files need: every chain is broken, every file keeps
  // its size, and the mark is announced once.
  image::Geometry geometry;
  geometry.fat1Sectors = 64;  // 8192 clusters
  image::DiskImage disk(image::Series::Other, geometry);
  std::vector<uint32_t> firsts;
  for (int i = 0; i < 1000; ++i) {
    uint32_t first = disk.allocateChain(4);
    disk.setFat1(first + 3, first + 3);
    firsts.push_back(first);
  }
  open(disk);
  for (uint32_t first : firsts) {
    NodeInfo info{};
    info.kind = KindFile;
    info.firstCluster = first;
    info.size = 1000;
    checkChain(&info);
    ASSERT_EQ(+info.kind, KindChainError);
    ASSERT_EQ(+info.size, 1000u);
  }
  EXPECT_EQ(fake::boxTexts(), std::vector<std::string>{messageLines({138, 139, 152})});
}

TEST_F(ChainCheckTest, FilesWithoutEntryOnlyGetTheChainMark) {
  image::DiskImage disk;
  uint32_t fits = disk.addFile(image::DiskImage::Root, "0000FITS", "str", 600000);
  uint32_t tooLong = disk.addFile(image::DiskImage::Root, "0000LONG", "str", 3 * Cluster);
  disk.setFat1(tooLong + 1, 0x0FFFFFFF);
  uint32_t goesOn = disk.addFile(image::DiskImage::Root, "0000MORE", "str", 100);
  uint32_t extra = disk.allocateChain(1);
  disk.setFat1(goesOn, extra);
  disk.setFat1(extra, 0);
  open(disk);
  const auto& records = disk.records(image::DiskImage::Root);

  NodeInfo info = infoOf(records[2]);
  ASSERT_EQ(+info.firstCluster, fits);
  checkChain(&info);
  EXPECT_EQ(+info.kind, KindFile);
  EXPECT_EQ(+info.size, 600000u);
  EXPECT_TRUE(fake::boxes.empty());

  info = infoOf(records[3]);
  checkChain(&info);
  EXPECT_EQ(+info.kind, KindChainError);
  EXPECT_EQ(+info.size, 2 * Cluster);
  EXPECT_EQ(fake::boxTexts(), std::vector<std::string>{messageLines({138, 139, 152})});

  // A chain that holds more than its file, broken behind the file's end, keeps the
  // file's own size.
  info = infoOf(records[4]);
  checkChain(&info);
  EXPECT_EQ(+info.kind, KindChainError);
  EXPECT_EQ(+info.size, 100u);
  EXPECT_EQ(fake::boxes.size(), 1u);
}

}  // namespace
