// The recovery's items checked against what a recorder's history put on its disk
// (tests/support/recorder_history), for the property test and the fuzz target: no item
// holds bytes of two recordings or of none, its packs keep their recording's order (a
// jump only where a gap is counted), a name and a date are its own recording's (the name
// the tree gives it) and a named item starts at its recording's first pack, an item
// called whole is its recording byte for byte, and, where the tree was not read, every
// live recording comes back named, whole and listed as live.
#pragma once

#include <string>
#include <vector>

#include "recover/recovery_list.h"
#include "tests/support/recorder_history.h"

namespace history {

struct Faults {
  bool mixed = false;       // an item holds bytes of two recordings, or of none
  bool disordered = false;  // an item's packs leave their recording's order
  bool misnamed = false;    // a name or date of another recording, or a name not at the start
  bool falseWhole = false;  // called whole, not its recording byte for byte
  bool liveLost = false;    // a live recording not back whole and live (without the tree)
  std::vector<std::string> notes;

  bool any() const { return mixed || disordered || misnamed || falseWhole || liveLost; }
};

// The name the tree gives a recording: MME.DB's informative name where it lists it,
// else the stored name with its part number (0000, hidden) moved to the end.
std::string treeName(const Recording& recording);

Faults checkRecoveries(const History& history, const RecoveryList& list, bool withTree);

}  // namespace history
