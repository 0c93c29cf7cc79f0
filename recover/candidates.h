// The candidate scan: every cluster the search may carve (free in FAT 1, unreadable in
// FAT 1, or of an orphan chain that breaks) whose first pack is a whole pack of a program
// stream is read whole, and the runs of packs in it kept in a few bytes: a run is packs
// one after the other, each a whole pack whose clock goes on from the one before by a
// step that fits the mux rate (minPackStep to MaxPackStep, the same mux rate, no end
// code before it). A cluster's head is the run from its start; its tail the run that
// reaches its end. A cluster of one stream throughout has one run, head and tail at
// once; a stream that ends inside the cluster, or stale packs of an older recording
// behind it, split it. The clusters are read front to back, a candidate's first pack and
// its rest one after the other; a cluster the image file holds as a hole costs no read.
// Reads that fail tell nobody and leave the device open: their clusters are counted, and
// the rescue copy's rule stops the scan (disk/rescue_read: clusters in a row of which no
// sector can be read, the disk stopped answering), what was found kept.
#pragma once

#include <cstdint>
#include <vector>

// A searched cluster whose first pack is a whole pack.
struct Candidate {
  static constexpr uint16_t NoTail = 0xFFFF;
  uint32_t cluster = 0;
  uint16_t headPacks = 0;  // packs of the head (1 to 256)
  // Where the tail starts: 0 when the head reaches the cluster's end, NoTail when no
  // run does.
  uint16_t tailStart = NoTail;
  uint32_t headRate = 0;  // mux rates of the head and the tail
  uint32_t tailRate = 0;
  uint64_t headFirst = 0;  // clocks of the head's first and last packs
  uint64_t headLast = 0;
  uint64_t tailFirst = 0;  // of the tail's
  uint64_t tailLast = 0;
  bool damaged = false;  // the cluster's rest could not be read: only its first pack is known

  bool whole() const { return tailStart == 0; }
  bool hasTail() const { return tailStart != NoTail; }
  uint16_t tailPacks() const;
  // The mean step between the tail's packs, at least the mux rate's step.
  uint64_t tailStep() const;
};

struct CandidateScan {
  std::vector<Candidate> candidates;  // in the order of their clusters
  uint32_t searched = 0;              // clusters looked at
  uint32_t holes = 0;                 // of them, held by the image as holes (nothing read)
  uint32_t unreadable = 0;            // of them, clusters that could not be read
  uint64_t bytesRead = 0;
  bool aborted = false;  // the user stopped the scan
  bool stopped = false;  // the disk stopped answering
};

// Whether the scan looks at a cluster; the caller fills it (a bit a cluster).
struct SearchSet {
  std::vector<bool> clusters;
  bool has(uint32_t cluster) const { return cluster < clusters.size() && clusters[cluster]; }
};

// Scans the clusters of the set, in the single progress dialog with progressText and
// one step per cluster looked at (its speed and the time left).
void scanCandidates(const SearchSet& set, const char* progressText, CandidateScan* scan);

// The runs of a cluster read whole (LargeClusterSize bytes): false when its first pack
// is no whole pack.
bool profileCluster(uint32_t cluster, const uint8_t* bytes, Candidate* out);

// Whether the next pack (its header read) continues a run whose last pack had the
// clock and mux rate: the same rate, a step from minPackStep to MaxPackStep.
bool packContinues(uint64_t lastClock, uint32_t lastRate, uint64_t clock, uint32_t rate);

// Where an image file holds data, asked front to back: a hole holds no recording and
// costs no read. A device that does not tell holds data throughout.
class ImageData {
 public:
  // Whether the size bytes from offset lie in a hole.
  bool hole(uint64_t offset, uint32_t size);

 private:
  uint64_t start_ = 0;  // the data found last, from start_ to end_; before start_ a hole
  uint64_t end_ = 0;
};
