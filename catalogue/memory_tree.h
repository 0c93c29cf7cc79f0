// The in-memory tree control: items kept in memory with the tree-view's rules.
#pragma once

#include "catalogue/tree_items.h"

const TreeControl* memoryTree();

// Makes the next n queries of the in-memory tree fail, for tests of refusals.
void failMemoryTreeAfter(int queries);
