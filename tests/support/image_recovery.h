// Recorder disks with deleted and lost recordings, for the tests of recovery, mkimage,
// the demo and the benchmark: MPEG-2 program streams laid in free clusters under
// deleted records, fragmented among a live file's clusters, partly reused by a newer
// file, garbage in free clusters, a lone pack header, and a chain no record reaches.
// The streams are given (real ones from ffmpeg in the tests), made as a recorder makes
// them (tests/support/image_streams), or made by a small pack writer: packs of 2048
// bytes, each a pack header and a PES packet of DVD LPCM audio whose samples are the
// checkable pattern, their clock going on by one pack's time at the mux rate. The LPCM
// of the pack writer carries nothing that tells two streams apart across a cut.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/image_builder.h"

namespace image {

inline constexpr uint32_t DvdMuxRate = 25200;  // 10.08 Mbit/s in units of 50 bytes/s

// A pack header with the clock (27 MHz ticks) and the mux rate, no stuffing.
void putPackHeader(uint8_t* pack, uint64_t clock, uint32_t muxRate);

// size bytes of packs (the last one cut), their first clock first, at the mux rate, the
// samples holding the pattern of seed at their offsets in the stream. Each pack's clock
// is packSteps packs' time at the mux rate after the one before: 1 as a multiplexer
// that sends at its mux rate, more as a recording of a lower rate.
std::vector<uint8_t> packStream(uint64_t size, uint64_t firstClock, uint64_t seed,
                                uint32_t muxRate = DvdMuxRate, uint32_t packSteps = 1);

// The seconds from a stream's first pack to its last, rounded, as a recorder's MME.DB
// gives a recording's duration.
uint32_t streamSeconds(const std::vector<uint8_t>& stream);

// The streams of the recovery disk's recordings.
struct RecoveryStreams {
  std::vector<uint8_t> contiguous;  // deleted, in consecutive free clusters
  std::vector<uint8_t> fragmented;  // deleted, its clusters between those of a live file
  std::vector<uint8_t> reused;      // deleted, two clusters of it taken by a newer file
  std::vector<uint8_t> lost;        // in use, but no record names its chain
};

// Four streams as a recorder writes them. The three deleted ones start within 40 ms of 0,
// as a recorder's recordings do, so that their clocks overlap; the lost one 400 s in.
RecoveryStreams packStreams();

// Where the recovery disk put everything, for the tests to check against.
struct RecoveryLayout {
  std::vector<uint32_t> contiguous;  // the deleted recordings' clusters, in stream order
  std::vector<uint32_t> fragmented;
  std::vector<uint32_t> reused;       // every cluster the recording had
  std::vector<uint32_t> reusedTaken;  // of them, those the newer file took
  std::vector<uint32_t> lost;
  std::vector<uint32_t> garbage;  // free clusters of random bytes
  uint32_t stray = 0;             // a free cluster of packs whose clock continues nothing
  // The deleted records' names as stored (before their first unit was lost).
  std::string contiguousName, fragmentedName, reusedName;
  Stamp contiguousStamp, fragmentedStamp, reusedStamp;
};

// The recovery disk: a live recording and the folder MEDIA as any disk has, the
// streams' recordings deleted as described, a lost chain, garbage, and MME.DB (layout
// 2) that still lists the contiguous recording.
DiskImage recoveryImage(const RecoveryStreams& streams, RecoveryLayout* layout = nullptr);

// A disk laid as a recorder lays it, for the recovery's cases: recordings written into
// free clusters, deleted (their clusters freed, their records kept with the first unit
// and the first cluster gone), clusters taken by newer recordings.
class RecorderScene {
 public:
  explicit RecorderScene(DiskImage& disk) : disk_(disk) {}

  // A free cluster of the disk holding bytes (the rest of it zeros).
  uint32_t freeCluster(const std::vector<uint8_t>& bytes);
  // Writes the stream's pieces into the clusters, one after the other (the rest of the
  // last cluster as it was), leaving them free.
  void writeStream(const std::vector<uint32_t>& clusters, const std::vector<uint8_t>& stream);
  // The stream into new free clusters one after the other; their clusters.
  std::vector<uint32_t> freeStream(const std::vector<uint8_t>& stream);
  // A live root file on the clusters, the pattern of seed in them.
  void liveFile(const std::string& name, const std::vector<uint32_t>& clusters, uint64_t size,
                uint64_t seed);
  // A live root recording: the stream in new clusters of one chain, a record with its
  // size and date; its clusters.
  std::vector<uint32_t> liveStream(const std::string& name, const std::vector<uint8_t>& stream,
                                   const Stamp& stamp);
  // The root record of a deleted file.
  void deletedRecord(const std::string& name, const std::string& extension, uint64_t size,
                     const Stamp& stamp);

 private:
  DiskImage& disk_;
};

// The clusters of a stream of size bytes.
uint32_t streamClusters(uint64_t size);

}  // namespace image
