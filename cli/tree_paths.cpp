/*
 * Turns a tree item into a path by climbing its parents, and a path into an item by matching names
 * level by level downwards.
 */
#include "cli/tree_paths.h"

#include "catalogue/node_store.h"

namespace {

const char* nameOf(TreeItem item) {
  intptr_t param = -1;
  if (tree().getItem(item, nullptr, 0, nullptr, &param, nullptr) != 0) return nullptr;
  if (param < 0 || static_cast<uint32_t>(param) >= nodeStore.count) return nullptr;
  return nodeStore.nodes[param].name;
}

}  // namespace

std::string itemPath(TreeItem item) {
  std::string path;
  // Stops before the item that has no parent, so the root itself gives an empty path.
  for (TreeItem at = item; at != NoItem && tree().parent(at) != NoItem; at = tree().parent(at)) {
    const char* name = nameOf(at);
    path =
        path.empty() ? std::string(name ? name : "") : std::string(name ? name : "") + "/" + path;
  }
  return path;
}

TreeItem itemByPath(const std::string& path) {
  // Names may hold '/' themselves: a child matches when its whole name is the next part
  // of the path, up to a '/' or the end.
  TreeItem item = tree().root();
  size_t from = 0;
  while (item != NoItem && from < path.size()) {
    TreeItem child = tree().firstChild(item);
    size_t next = std::string::npos;
    for (; child != NoItem; child = tree().nextSibling(child)) {
      const char* name = nameOf(child);
      if (!name) continue;
      size_t length = std::char_traits<char>::length(name);
      if (path.compare(from, length, name) == 0 &&
          (from + length == path.size() || path[from + length] == '/')) {
        // For "A/b" the child "A" gives next = 2, the start of "b"; after the last part next is
        // size + 1, which ends the outer loop.
        next = from + length + 1;
        break;
      }
    }
    // Without a match child is NoItem here, which ends the loop before the npos in from is used.
    item = child;
    from = next;
  }
  return item;
}
