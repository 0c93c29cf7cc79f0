/*
 * Walks the catalogue tree depth first, each item before its children, by looping over siblings
 * and recursing into the first child. An item's parameter is its index in the node store, which
 * links the tree to the node names.
 */
#include "tests/support/tree_dump.h"

#include <cstdio>
#include <cstring>

#include "catalogue/node_store.h"

namespace {

void collect(TreeItem item, int depth, bool names, std::vector<std::string>& lines) {
  for (; item != NoItem; item = tree().nextSibling(item)) {
    char text[ItemTextSize];
    intptr_t param = -1;
    tree().getItem(item, text, sizeof text, nullptr, &param, nullptr);
    // With names set, each item must carry a valid node index; the name then overwrites the item
    // text and is cut to the same buffer.
    if (names) snprintf(text, sizeof text, "%s", nodeStore.nodes[param].name);
    size_t length = strlen(text);
    while (length > 0 && text[length - 1] == ' ')
      text[--length] = 0;
    lines.push_back(std::string(2 * depth, ' ') + text);
    collect(tree().firstChild(item), depth + 1, names, lines);
  }
}

TreeItem find(TreeItem item, const std::string& name) {
  for (; item != NoItem; item = tree().nextSibling(item)) {
    intptr_t param = -1;
    tree().getItem(item, nullptr, 0, nullptr, &param, nullptr);
    // An item with a negative parameter has no node to compare, but its children are still
    // searched.
    if (param >= 0 && name == nodeStore.nodes[param].name) return item;
    TreeItem inside = find(tree().firstChild(item), name);
    if (inside != NoItem) return inside;
  }
  return NoItem;
}

}  // namespace

std::vector<std::string> treeLines() {
  std::vector<std::string> lines;
  collect(tree().root(), 0, false, lines);
  return lines;
}

std::vector<std::string> treeNames() {
  std::vector<std::string> lines;
  collect(tree().root(), 0, true, lines);
  return lines;
}

TreeItem findItem(const std::string& name) {
  return find(tree().root(), name);
}
