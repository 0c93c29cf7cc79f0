// The candidate scan: every free FS1 cluster whose first bytes are a valid pack header
// is a piece of a recording that may be got back. Its first and last packs are read,
// front to back over the disk, and the clocks kept in a few bytes per candidate. The
// last pack of a cluster and the first of the next are read in one go; no cluster's
// middle is read.
#pragma once

#include <cstdint>
#include <vector>

// A free cluster that starts with a pack header.
struct Candidate {
  uint32_t cluster = 0;
  // Ticks from the first pack's clock to the last pack's; NoSpan when the cluster's
  // last pack is no pack of the same stream (a recording's last cluster, filled only in
  // part).
  uint32_t span = 0;
  uint64_t clockAndRate = 0;  // the first pack's clock (42 bits) and mux rate (22 bits)

  uint64_t firstClock() const { return clockAndRate & ((uint64_t{1} << 42) - 1); }
  uint32_t muxRate() const { return static_cast<uint32_t>(clockAndRate >> 42); }
  bool hasLastClock() const { return span != NoSpan; }
  uint64_t lastClock() const { return firstClock() + span; }

  static constexpr uint32_t NoSpan = 0xFFFFFFFFu;
};

struct CandidateScan {
  std::vector<Candidate> candidates;  // in the order of their clusters
  uint32_t freeClusters = 0;          // clusters looked at
  uint32_t unreadable = 0;            // free clusters whose packs could not be read
  uint64_t bytesRead = 0;
  bool aborted = false;  // the user stopped the scan
};

// Scans every free cluster of FAT 1 (recorderDisk.fat1 loaded), in the single progress
// dialog with progressText and one step per free cluster. Reads that fail tell nobody
// and leave the device open: their clusters are counted as unreadable.
void scanCandidates(const char* progressText, CandidateScan* scan);

// The candidate of a cluster from its first and last packs (PackSize bytes each; last
// may be null): false when the first is no valid pack header.
bool candidateOf(uint32_t cluster, const uint8_t* first, const uint8_t* last, Candidate* out);
