// What the search for deleted and lost recordings finds: the items, each with its
// clusters as runs, where its stream starts and ends, its gaps and links, the record
// that names it and the evidence for it; the deleted records met; the search's figures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/node_store.h"
#include "recover/search_end.h"

enum RecoveredKind {
  RecoveredDeleted,  // carved from free clusters
  RecoveredLost,     // a chain in use that no record reaches
  RecoveredLive,     // the chain of a live record that the tree does not show
};

// Consecutive clusters of an item.
struct ClusterRun {
  uint32_t first = 0;
  uint32_t count = 0;
};

// The evidence that tied an item to its record, a bit each.
enum RecoveryEvidence : uint8_t {
  EvidenceClusters = 1,       // the clusters found and missing are the record's count
  EvidenceTailFill = 2,       // the stream ends in the last cluster where the record's size does
  EvidenceDuration = 4,       // the clock's span is MME.DB's duration
  EvidenceDatabase = 8,       // MME.DB lists the record's file name (with the record's size)
  EvidenceFirstCluster = 16,  // a live record's first cluster is where it starts
};

// A deleted record of a recording, as the search met it: the name the copy takes, its
// size, date and part words, and what MME.DB says of it.
struct RecoveryRecord {
  std::string name;
  NodeInfo info = {};       // date, size and part words of the record
  uint32_t duration = 0;    // MME.DB's, in seconds; 0 when MME.DB does not list it
  bool inDatabase = false;  // MME.DB lists its file name with its size
  bool live = false;        // a live record the tree does not show
};

struct RecoveredItem {
  RecoveredKind kind = RecoveredDeleted;
  // Where it starts: the first cluster and the pack in it (0 at the cluster's start).
  uint32_t firstCluster = 0;
  uint16_t startPack = 0;
  std::vector<ClusterRun> runs;  // its clusters in the recording's order
  uint32_t clusterCount = 0;
  uint64_t streamBytes = 0;  // from its start to where its stream ends
  uint32_t endFill = 0;      // bytes of the stream in the last cluster
  bool hasClock = false;     // the stream's first and last clocks are known
  uint64_t firstClock = 0;
  uint64_t lastClock = 0;
  uint32_t gaps = 0;             // links across missing clusters
  uint32_t missingClusters = 0;  // clusters the gaps leave out
  uint64_t missingTicks = 0;     // and their time
  uint32_t uncertainLinks = 0;   // links made that the evidence did not decide (a circle cut)
  // Where the pieces start that may follow it, nothing deciding between them (at most
  // MaxContinuations, by their first clusters).
  std::vector<uint32_t> continuations;
  bool startsAsRecording = false;  // its first pack starts as a recording's first does
  bool damaged = false;            // a cluster of it could not be read whole
  // The record that names it (an index of RecoveryList::records), or -1: anonymous;
  // and the record's name, the copy's.
  int32_t record = -1;
  std::string name;
  uint64_t recordSize = 0;
  uint8_t evidence = 0;   // RecoveryEvidence bits, of the record it has or might have
  bool complete = false;  // whole: named, every fact of its record fits, no gap
  bool partial = false;   // found by a search that did not end
  // The copy's size and date (year 0: none, the copy keeps the time it was written).
  NodeInfo info = {};
  // Records it may belong to where the evidence is not enough to name it.
  std::vector<int32_t> possible;
  // The first and last packs of each of its clusters as the search left them, as one
  // figure (recover/item_packs): a saved search is checked by it.
  uint64_t packHash = 0;

  bool named() const { return record >= 0; }
  // The links it was left without or that were cut: the pieces that may follow it, and
  // a circle cut.
  uint32_t undecidedLinks() const {
    return uncertainLinks + static_cast<uint32_t>(continuations.size());
  }
};

struct RecoveryList {
  std::vector<RecoveredItem> items;  // deleted ones by their first cluster, then lost ones
  std::vector<RecoveryRecord> records;
  // The search's figures.
  uint32_t searched = 0;    // clusters looked at (free, unreadable in FAT 1, orphan)
  uint32_t holes = 0;       // of them, holes of the image file (nothing to read)
  uint32_t candidates = 0;  // of them, those that start with a whole pack
  uint32_t unreadable = 0;  // clusters that could not be read, lost chains' included
  uint64_t bytesRead = 0;
  uint32_t lostChains = 0;      // chains in use that no record reaches
  uint32_t carvedClusters = 0;  // in use, reached by no record, in no clean chain
  uint32_t fatSectorsUnreadable = 0;
  uint32_t directorySectorsUnreadable = 0;
  uint32_t deletedRecords = 0;     // of recordings
  SearchEnd end = SearchFinished;  // only a finished search found all the disk holds
};
