// Tree paths as the ravelin command names items: the node names from below the root
// HDD_LG joined with '/', e.g. MEDIA/0803151230 News [3]/0803151230 News.001.vro.
#pragma once

#include <string>

#include "catalogue/tree_control.h"

std::string itemPath(TreeItem item);

// The item of a path, or NoItem.
TreeItem itemByPath(const std::string& path);

// Calls visit(item, depth) for every item in tree order.
template <typename Visit>
void walkTree(TreeItem item, int depth, Visit&& visit) {
  for (; item != NoItem; item = tree().nextSibling(item)) {
    visit(item, depth);
    walkTree(tree().firstChild(item), depth + 1, visit);
  }
}
