/*
 * Puts image disks on a drive, scans and searches them, and hands the items found to the tests.
 * Both fixtures take the same path: saveDrive, attach, scanDisk, then findRecoveries, which fills
 * list_. The lookups, the copying and the overlap check read that list, so a search must come
 * before them. The two free functions make streams and cut clusters out of them.
 */
#include "tests/support/recovery_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "catalogue/directory_scan.h"
#include "copy/existing_files.h"
#include "recover/mpeg_pack.h"
#include "recover/recovery.h"
#include "tests/support/failing_reads.h"
#include "tests/support/image_streams.h"

namespace {

constexpr uint64_t Cluster = 524288;
constexpr uint64_t Pack = 2048;

}  // namespace

// Both ends are clamped to the stream, so a last partial cluster comes out short and a number past
// the end adds nothing: of 600000 bytes, cluster 1 gives 75712 and cluster 2 none.
std::vector<uint8_t> clustersOfStream(const std::vector<uint8_t>& stream,
                                      const std::vector<uint32_t>& which) {
  std::vector<uint8_t> bytes;
  for (uint32_t index : which) {
    size_t from = std::min<size_t>(stream.size(), index * Cluster);
    size_t to = std::min<size_t>(stream.size(), from + Cluster);
    bytes.insert(bytes.end(), stream.begin() + from, stream.begin() + to);
  }
  return bytes;
}

std::vector<uint8_t> recording(uint32_t clusters, uint32_t packs, uint64_t seed, int quality,
                               uint64_t firstClock, uint32_t cut) {
  // Multiplying before dividing keeps the milliseconds: seed 1234 leaves 34, so the clock starts
  // at 34 ms.
  if (firstClock == NearZero) firstClock = seed % 100 * ClockRate / 1000;
  return image::recorderStream(clusters * Cluster + packs * Pack - cut, firstClock, seed,
                               image::recorderFormat(quality));
}

void RecoveryTest::SetUp() {
  CopyTest::SetUp();
  setExistingFilesView(nullptr);
}

void RecoveryTest::find(const image::RecoveryStreams& streams) {
  streams_ = streams;
  image::DiskImage disk = image::recoveryImage(streams, &layout_);
  saveDrive(0, disk);
  attach(1);
  ASSERT_EQ(scanDisk(), 0);
  // Drops the boxes of the scan, so that those left belong to the search.
  fake::boxes.clear();
  findRecoveries("Searching", &list_);
}

// The pointer goes into list_ and holds until the next find. A missing name fails the test without
// stopping it, so the caller still has to expect nullptr.
const RecoveredItem* RecoveryTest::item(const std::string& name) const {
  for (const RecoveredItem& item : list_.items) {
    if (name == recoveredName(item)) return &item;
  }
  ADD_FAILURE() << "no item " << name;
  return nullptr;
}

std::string RecoveryTest::copyAll() {
  std::string target = folder();
  fake::targets.folders.push_back(target);
  std::vector<size_t> all;
  for (size_t i = 0; i < list_.items.size(); ++i)
    all.push_back(i);
  EXPECT_EQ(copyRecovered(list_, all, "Writing"), 0);
  return target;
}

void RecoveryCasesTest::SetUp() {
  CopyTest::SetUp();
  setExistingFilesView(nullptr);
  disk_.addFolder(image::DiskImage::Root, "MEDIA");
}

void RecoveryCasesTest::search(bool scanSucceeds) {
  saveDrive(0, disk_);
  attach(1);
  // A scan that fails does not end this: the search runs on whatever the scan left.
  EXPECT_EQ(scanDisk() == 0, scanSucceeds);
  fake::boxes.clear();
  findRecoveries("Searching", &list_);
}

const RecoveredItem* RecoveryCasesTest::startingAt(uint32_t cluster, uint16_t pack) {
  for (const RecoveredItem& item : list_.items) {
    if (item.firstCluster == cluster && item.startPack == pack) return &item;
  }
  ADD_FAILURE() << "no item at " << cluster << "." << pack << "\n" << recoveryTable(list_, "\n");
  return nullptr;
}

std::map<std::string, std::vector<uint8_t>> RecoveryCasesTest::copyAll() {
  std::string target = folder();
  fake::targets.folders.push_back(target);
  std::vector<size_t> all;
  for (size_t i = 0; i < list_.items.size(); ++i)
    all.push_back(i);
  EXPECT_EQ(copyRecovered(list_, all, "Writing"), 0);
  std::map<std::string, std::vector<uint8_t>> bytes;
  for (const RecoveredItem& item : list_.items)
    bytes[recoveredId(item)] = readBytes(target + "/" + recoveredName(item));
  return bytes;
}

void RecoveryCasesTest::expectNoClusterTwice() {
  std::map<uint32_t, std::vector<std::pair<uint32_t, std::string>>> owners;
  for (const RecoveredItem& item : list_.items) {
    std::vector<uint32_t> clusters = itemClusters(item);
    for (size_t i = 0; i < clusters.size(); ++i) {
      uint32_t from = i == 0 ? item.startPack * Pack : 0;
      uint32_t to = i + 1 == clusters.size() ? item.endFill : Cluster;
      // An item's middle clusters count whole. Items that share a cluster must be listed in the
      // order of their bytes: if one ends at 81920 (40 packs), the next passes with start pack 40
      // and fails with 39, at 79872.
      for (const auto& [end, other] : owners[clusters[i]])
        EXPECT_TRUE(from >= end) << "cluster " << clusters[i] << " in " << other << " and "
                                 << recoveredId(item);
      owners[clusters[i]].push_back({to, recoveredId(item)});
    }
  }
}

std::vector<uint32_t> RecoveryCasesTest::recordingBeforeOldBytes() {
  std::vector<uint32_t> clusters = scene_.freeStream(recording(2, 40, 40));
  for (int i = 0; i < 60; ++i)
    scene_.freeCluster(std::vector<uint8_t>(Cluster, 0xA5));
  return clusters;
}

void RecoveryCasesTest::stopAnsweringAfter(const std::vector<uint32_t>& clusters) {
  saveDrive(0, disk_);
  attach(1);
  ASSERT_EQ(scanDisk(), 0);
  // The faults are set up only after the scan has succeeded, so that they hit later reads alone.
  faulty::install();
  faulty::faults.deadFrom = disk_.fs1ClusterSector(clusters.back() + 5);
}

void RecoveryCasesTest::expectNamed(const RecoveredItem& item, uint64_t recordSize,
                                    const image::Stamp& stamp) {
  EXPECT_TRUE(item.named()) << recoveredName(item);
  EXPECT_EQ(item.recordSize, recordSize) << recoveredName(item);
  // The plus turns a narrow integer into an int, so a failure prints a number and not a character.
  EXPECT_EQ(+item.info.year, stamp.year) << recoveredName(item);
  EXPECT_EQ(+item.info.day, stamp.day) << recoveredName(item);
}
