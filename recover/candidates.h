// The candidate scan: every cluster the search may carve (free in FAT 1, unreadable in
// FAT 1, or of an orphan chain that breaks) whose first pack is a whole pack of a program
// stream is read whole, and the runs of packs in it kept in a few bytes: a run is packs
// one after the other, each a whole pack whose clock goes on from the one before by a
// step that fits the mux rate (minPackStep to MaxPackStep, the same mux rate, no end
// code before it) and whose content goes on from theirs (recover/run_content: the audio
// frames where the frames before end and whole, no video after the sequence's end). A
// cluster's head is the run from its start; its tail the run that reaches its end. A
// cluster of one stream throughout has one run, head and tail at once; a stream that
// ends inside the cluster, or stale packs of an older recording behind it, split it.
// What the content says at the head's start and at the tail's end is kept for the
// links across the clusters' cuts. The clusters are read front to back, a candidate's
// first pack and its rest one after the other; a cluster the image file holds as a hole
// costs no read. Reads that fail tell nobody and leave the device open: their clusters
// are counted, and the rescue copy's rule stops the scan (disk/rescue_read: clusters in
// a row of which no sector can be read, the disk stopped answering), what was found
// kept. The search keeps a candidate in 24 bytes: a cluster that is one run, or whose
// stream ends in it, needs no more; the tail of a cluster that two streams share is kept
// beside.
#pragma once

#include <cstdint>
#include <vector>

#include "recover/mpeg_pack.h"
#include "recover/run_content.h"
#include "recover/search_end.h"

// A recording's first pack has a clock near 0 (the recorder's own small offset), and
// opens the video with a sequence header. A cluster's time is more than this at every
// rate of a recorder, so the second cluster of a recording never starts like one.
inline constexpr uint64_t MaxStartClock = ClockRate / 4;

// A searched cluster whose first pack is a whole pack: its runs, as read.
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
  CutEvidence headCut;        // what the head's start tells of the cut before it
  CutEvidence tailCut;        // what the tail's end tells of the cut after it
  bool startsStream = false;  // the head starts as a recording starts
  bool damaged = false;       // the cluster's rest could not be read: only its first pack is known

  bool whole() const { return tailStart == 0; }
  bool hasTail() const { return tailStart != NoTail; }
  uint16_t tailPacks() const;
  // The mean step between the tail's packs, at least the mux rate's step.
  uint64_t tailStep() const;
};

// The runs of a cluster read whole (LargeClusterSize bytes): false when its first pack
// is no whole pack.
bool profileCluster(uint32_t cluster, const uint8_t* bytes, Candidate* out);

// Whether the next pack (its header read) continues a run whose last pack had the
// clock and mux rate: the same rate, a step from minPackStep to MaxPackStep.
bool packContinues(uint64_t lastClock, uint32_t lastRate, uint64_t clock, uint32_t rate);

// The candidates as the search keeps them: 24 bytes each, the rest of a cluster shared by
// two streams, of a span of clocks too long for its field, or of a mux rate other than
// the first one met (a DVD stream has one) in a table beside.
class CandidateList {
 public:
  // Room for count candidates, taken from the system only as they come.
  void reserve(size_t count);
  void add(const Candidate& candidate);
  size_t size() const { return packed_.size(); }
  bool empty() const { return packed_.empty(); }
  // A candidate as it was added (a mux rate past the table's room as 0).
  Candidate operator[](size_t index) const;

  // What the links ask most, without the rest.
  uint32_t cluster(size_t index) const { return static_cast<uint32_t>(packed_[index].word[0]); }
  uint64_t headFirst(size_t index) const { return packed_[index].word[1] & ClockMask; }

  // Puts the candidates in the order of their heads' first clocks, then of their
  // clusters.
  void sortByClock();
  // The first candidate whose head's first clock is at least clock (size() for none).
  size_t firstAtClock(uint64_t clock) const;

  // The bytes the list holds.
  size_t bytes() const;

 private:
  static constexpr uint64_t ClockMask = (uint64_t{1} << 42) - 1;
  struct Packed {
    uint64_t word[3];
  };
  struct Tail {
    uint32_t cluster;
    uint16_t tailStart;
    uint32_t headRate;
    uint32_t tailRate;
    bool damaged;
    uint64_t headLast;
    uint64_t tailFirst;
    uint64_t tailLast;
    CutEvidence headCut;
    CutEvidence tailCut;
  };
  std::vector<Packed> packed_;
  std::vector<Tail> tails_;  // by cluster
  uint32_t rate_ = 0;        // the mux rate of the packed candidates
};

struct CandidateScan {
  CandidateList candidates;  // in the order of their clusters
  uint32_t searched = 0;     // clusters looked at
  uint32_t holes = 0;        // of them, held by the image as holes (nothing read)
  uint32_t unreadable = 0;   // of them, clusters that could not be read
  uint64_t bytesRead = 0;
  SearchEnd end = SearchFinished;  // or where the user or the disk stopped it
};

// Whether the scan looks at a cluster; the caller fills it (a bit a cluster).
struct SearchSet {
  std::vector<bool> clusters;
  bool has(uint32_t cluster) const { return cluster < clusters.size() && clusters[cluster]; }
};

// Scans the clusters of the set, in the single progress dialog with progressText and
// one step per cluster looked at (its speed and the time left).
void scanCandidates(const SearchSet& set, const char* progressText, CandidateScan* scan);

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
