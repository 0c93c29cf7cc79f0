// The list of chosen files for a group copy: their number and total size, and the
// state of a group choice in progress.
#pragma once

#include <cstdint>

using TreeItem = intptr_t;  // a tree control's item; 0 is none

struct SelectionList {
  uint32_t chosenCount = 0;
  int64_t chosenBytes = 0;
  bool groupPending = false;
  TreeItem groupFirst = 0;
  TreeItem groupLast = 0;
  TreeItem groupParent = 0;
};

extern SelectionList selection;

// No file chosen, no group choice pending.
void resetSelection();
