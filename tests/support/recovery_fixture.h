// The bases of the recovery's search tests: the recovery disk of the pack streams
// (RecoveryTest), and disks made as a recorder makes them, every recording's clock
// running from 0 (RecoveryCasesTest), searched, their items found and copied.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "recover/recovery_list.h"
#include "tests/support/copy_fixture.h"
#include "tests/support/image_builder.h"
#include "tests/support/image_recovery.h"

// The bytes of a stream's clusters of the given numbers (from 0), one after the other.
std::vector<uint8_t> clustersOfStream(const std::vector<uint8_t>& stream,
                                      const std::vector<uint32_t>& which);

// A recording as a recorder writes it: clusters clusters and packs packs more, the last
// pack cut by cut bytes, of the quality's format, its clock from the recorder's small
// offset (a millisecond for each of the seed's last two digits) or from firstClock.
inline constexpr uint64_t NearZero = UINT64_MAX;
std::vector<uint8_t> recording(uint32_t clusters, uint32_t packs, uint64_t seed, int quality = 0,
                               uint64_t firstClock = NearZero, uint32_t cut = 0);

class RecoveryTest : public CopyTest {
 protected:
  void SetUp() override;

  // Scans the recovery disk and finds what can be got back.
  void find(const image::RecoveryStreams& streams);

  const RecoveredItem* item(const std::string& name) const;

  // Copies every item into a folder of the test's own.
  std::string copyAll();

  image::RecoveryStreams streams_;
  image::RecoveryLayout layout_;
  RecoveryList list_;
};

class RecoveryCasesTest : public CopyTest {
 protected:
  void SetUp() override;

  // Saves the disk, scans it (the scan may fail) and searches it.
  void search(bool scanSucceeds = true);

  // The item that starts at the cluster (and pack), or nullptr after a failure.
  const RecoveredItem* startingAt(uint32_t cluster, uint16_t pack = 0);

  // Writes every item into a folder of the test's own; each item's bytes by its id.
  std::map<std::string, std::vector<uint8_t>> copyAll();

  // No byte of the disk in two items: a cluster that two items share is split between
  // them (the first from its start pack, the last to its stream's end).
  void expectNoClusterTwice();

  // A deleted recording of two clusters and 40 packs, and behind it 60 free clusters of
  // old bytes (a disk, not an image with holes); the recording's clusters.
  std::vector<uint32_t> recordingBeforeOldBytes();

  // Saves and scans the disk, then makes every sector from five clusters behind the
  // recording's last fail: the disk stops answering there.
  void stopAnsweringAfter(const std::vector<uint32_t>& clusters);

  void expectNamed(const RecoveredItem& item, uint64_t recordSize, const image::Stamp& stamp);

  image::DiskImage disk_{image::Series::Other};
  image::RecorderScene scene_{disk_};
  RecoveryList list_;
};
