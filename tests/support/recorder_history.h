// A recorder's disk after a seeded history, for the tests of recovery against ground
// truth: recordings made, deleted and made again, as a recorder does it. Every
// recording's clock starts near 0 (a small offset of its own); its quality (picture
// size, rates, AC-3 or MPEG audio) and its length vary. A recording takes free clusters
// one at a time as it is written, by the allocation policy of the history, and writes
// its last cluster only as far as its stream goes: the older packs behind stay. An index
// file goes with it. Deleting frees both chains and leaves the records as the recorder
// leaves them (00 E5 in the first name unit, first cluster 0), to be reused by a later
// record or kept; MME.DB lists the live recordings (and, in some histories, deleted ones
// it was not rewritten for). The disk is held in memory; for each pack of it, the
// history knows which pack of which recording it holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/image_builder.h"
#include "tests/support/image_streams.h"

namespace history {

enum class Allocation : uint8_t {
  LowestFree,     // the free cluster of the lowest number
  RecentlyFreed,  // the cluster freed last, then the lowest
  NextFit,        // the next free cluster after the one taken last, round the disk
  LargestRun,     // on from the cluster taken last, else the start of the largest free run
};
inline constexpr int AllocationCount = 4;
const char* allocationName(Allocation allocation);

struct Recording {
  uint32_t number = 0;   // from 1, in the order they were made
  std::string fileName;  // as stored, without extension, and as MME.DB names it
  std::string title;
  image::Stamp stamp;  // the record's date, and MME.DB's start
  int quality = 0;
  uint64_t firstClock = 0;
  uint64_t seed = 0;
  uint64_t size = 0;  // its stream's bytes, whole packs: the record's size
  bool endCode = false;
  std::vector<uint32_t> clusters;  // in the order of the stream
  bool live = true;
  bool inDatabase = false;  // MME.DB lists it at the end
  uint32_t duration = 0;    // MME.DB's, in seconds
  uint64_t streamHash = 0;  // of its stream's bytes (streamHash)

  // Its stream, into out (whose room is used again).
  void stream(std::vector<uint8_t>* out) const;
  uint32_t packs() const { return static_cast<uint32_t>(size / 2048); }
};

// The pack of a recording that a pack of the disk holds; recording 0 for none.
struct PackOwner {
  uint32_t recording = 0;
  uint32_t pack = 0;
};

struct History {
  image::DiskImage disk;
  std::vector<Recording> recordings;  // by number - 1
  std::vector<uint8_t> image;         // the whole disk
  std::vector<PackOwner> owners;      // by cluster * 256 + pack

  const PackOwner& owner(uint32_t cluster, uint32_t pack) const {
    return owners[size_t{cluster} * 256 + pack];
  }
  const Recording& recording(uint32_t number) const { return recordings[number - 1]; }
};

// A hash of bytes, to tell a recording's stream from others.
uint64_t streamHash(const uint8_t* bytes, size_t size);

// The disk of 128 clusters after the history of the seed, into history (whose image's
// room is used again).
void makeHistory(uint64_t seed, Allocation allocation, History* history);

}  // namespace history
