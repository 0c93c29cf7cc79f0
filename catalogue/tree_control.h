// The tree control the engine walks: the in-memory tree until a front end installs
// its own, and the node of an item.
#pragma once

#include <cstdint>

#include "catalogue/tree_items.h"

// The tree in use; the in-memory tree until a front end installs another.
void setTreeControl(const TreeControl* control);
const TreeControl& tree();

// Node index stored in an item, or -1 after MsgTreeItemError when the tree refuses.
int nodeOfItem(TreeItem item);
