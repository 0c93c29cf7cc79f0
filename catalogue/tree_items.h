// A tree control's items and the table of functions every tree control fills, with the
// rules of a tree-view control (sorted insertion in the control's own order of texts).
// catalogue/memory_tree.cpp keeps the tree in memory; the Windows program wraps the
// real control behind the same table.
#pragma once

#include <cstddef>
#include <cstdint>

using TreeItem = intptr_t;  // 0 is no item
inline constexpr TreeItem NoItem = 0;

enum TreeInsertPlace { InsertSorted, InsertLast };

// State bits of an item.
inline constexpr unsigned TreeStateBold = 0x10;
inline constexpr unsigned TreeStateSelected = 0x02;

struct TreeControl {
  // Inserts an item under parent (NoItem: at the top level). NoItem on failure.
  TreeItem (*insert)(TreeItem parent, TreeInsertPlace place, const char* text, int image,
                     intptr_t param);
  // Deletes the item and everything below it; NoItem deletes every item.
  int (*deleteItem)(TreeItem item);
  TreeItem (*root)();
  TreeItem (*firstChild)(TreeItem item);
  TreeItem (*nextSibling)(TreeItem item);
  TreeItem (*parent)(TreeItem item);
  TreeItem (*caret)();
  void (*select)(TreeItem item);
  // Reads an item; any out pointer may be null. -1 when the tree refuses.
  int (*getItem)(TreeItem item, char* text, size_t size, int* image, intptr_t* param,
                 unsigned* state);
  // Changes an item's text and the state bits under mask. -1 when refused.
  int (*setItem)(TreeItem item, const char* text, unsigned state, unsigned mask);
  void (*expand)(TreeItem item);
};

// The order of sorted insertion: the tree-view control's own order, in the user's
// locale (sys.compareTexts). Every tree control sorts by it. Negative, 0 or positive
// as a is before, equal to or after b.
int compareTreeTexts(const char* a, const char* b);
