// Recovery of deleted and lost recordings, after a scan: the free clusters carved into
// recordings by their clock (recover/candidates, recover/clock_chains), named and
// dated by the deleted records that agree with them, and the chains no record
// reaches (recover/lost_chains). Both front ends list what this finds and copy it
// through the copy engine (copyRecovered).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/node_store.h"
#include "copy/copy_commands.h"

enum RecoveredKind {
  RecoveredDeleted,  // carved from free clusters
  RecoveredLost,     // a chain in use that no record reaches
};

struct RecoveredItem {
  RecoveredKind kind = RecoveredDeleted;
  // The name the copy takes (its safe form on the PC), and in info the copy's size and
  // date (year 0: none, the copy keeps the time it was written).
  char name[NodeNameSize] = {};
  NodeInfo info = {};
  std::vector<uint32_t> clusters;  // in the recording's order
  uint64_t recordSize = 0;         // of the deleted record that named it; 0 for none
  bool named = false;              // a deleted record gave name and date
  bool complete = false;           // every cluster its record needs was found
  uint32_t uncertainLinks = 0;     // links settled between equally good clocks
  bool hasClock = false;           // the stream's first and last clocks are known
  uint64_t firstClock = 0;
  uint64_t lastClock = 0;
};

struct RecoveryList {
  std::vector<RecoveredItem> items;
  uint32_t freeClusters = 0;  // free clusters looked at
  uint32_t candidates = 0;    // of them, those that start with a pack header
  uint32_t unreadable = 0;    // free clusters that could not be read
  uint64_t bytesRead = 0;
  bool aborted = false;  // the user stopped the candidate scan: the list is empty
};

// Finds what can be got back, the candidate scan in the single progress dialog with
// progressText. Needs a scanned disk (FAT 1 and the directories read).
void findRecoveries(const char* progressText, RecoveryList* list);

// The list of recordings, as text lines (a table: id, name, bytes found and the
// record's, clusters, the stream's first and last time, whole or not, uncertain links,
// deleted or lost, the record's date or "undated"), each line ended by lineEnd.
std::string recoveryTable(const RecoveryList& list, const char* lineEnd);

// A clock as h:mm:ss.
std::string clockText(uint64_t clock);

// The chosen items (indices of list.items) as files for the copy engine: name, size,
// date and clusters.
std::vector<ListedFile> recoveredFiles(const RecoveryList& list, const std::vector<size_t>& chosen);

// Copies the chosen items (indices of list.items) into the folder the browse dialog
// gives, as a group copy with the double progress dialog under title; an existing file
// of the same name is never replaced: the copy takes the next numbered name. 0, or -1
// when the copy stopped, was cancelled or failed.
int copyRecovered(const RecoveryList& list, const std::vector<size_t>& chosen, const char* title);
