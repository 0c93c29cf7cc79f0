// The list of chosen files for a group copy: marking files and title folders in the
// tree (one at a time, or a range of one folder with Shift), their number and total
// size in the main window's status lines, the Clear command, and the unmarking of
// each file once the copy has written it.
#pragma once

#include <cstdint>
#include <string>

#include "catalogue/tree_control.h"

struct SelectionList {
  uint32_t chosenCount = 0;
  uint64_t chosenBytes = 0;  // stops at UINT64_MAX: sizes come from the disk
  bool groupPending = false;
  TreeItem groupFirst = NoItem;
  TreeItem groupLast = NoItem;
  TreeItem groupParent = NoItem;
};

extern SelectionList selection;

// No file chosen, no group choice pending, the group notice empty; the main window
// asks this list whether Clear has anything to clear.
void resetSelection();

// A double click on an item, shift telling whether Shift was down. Returns whether the
// click was consumed (false lets the tree open or close a folder).
bool chooseItemByDoubleClick(TreeItem item, bool shift);
// The same on the tree's caret item.
bool chooseByDoubleClick(bool shift);
// The Insert key: toggles the caret item and moves the caret to its next sibling.
// Returns whether the caret moved.
bool chooseAndAdvance();
// The Clear command: every chosen file and title folder loses its mark.
void clearChosen();
// Takes a node off the list after the copy has handled it. 0, or -1.
int unchooseCopied(int node);

// The main window's lines for the chosen files ("Chosen files: 2", "(  1.18 Mb )"),
// both empty when none is chosen.
struct ChosenLines {
  std::string count;
  std::string size;
};
ChosenLines chosenLines(uint32_t count, uint64_t bytes);

// The chosen files and the notice of a pending group choice, told to the main window.
void updateChosenStatus();
void updateGroupNotice();
