#include "catalogue/memory_tree.h"

#include <string>
#include <vector>

#include "shell/text.h"

namespace {

struct Item {
  std::string text;
  int image = 0;
  intptr_t param = 0;
  unsigned state = 0;
  TreeItem parent = NoItem;
  TreeItem firstChild = NoItem;
  TreeItem nextSibling = NoItem;
  bool alive = false;
};

std::vector<Item> gItems;  // TreeItem n is gItems[n - 1]
TreeItem gFirstRoot = NoItem;
TreeItem gCaret = NoItem;
int gQueriesLeft = -1;  // -1: never refuse

Item* itemOf(TreeItem handle) {
  if (handle <= 0 || static_cast<size_t>(handle) > gItems.size()) return nullptr;
  Item* item = &gItems[static_cast<size_t>(handle) - 1];
  return item->alive ? item : nullptr;
}

bool refuse() {
  if (gQueriesLeft < 0) return false;
  if (gQueriesLeft == 0) return true;
  --gQueriesLeft;
  return false;
}

TreeItem& firstOf(TreeItem parent) {
  return parent == NoItem ? gFirstRoot : gItems[static_cast<size_t>(parent) - 1].firstChild;
}

TreeItem insert(TreeItem parent, TreeInsertPlace place, const char* text, int image,
                intptr_t param) {
  if (parent != NoItem && !itemOf(parent)) return NoItem;
  Item item;
  item.text = text;
  item.image = image;
  item.param = param;
  item.parent = parent;
  item.alive = true;
  gItems.push_back(item);
  auto handle = static_cast<TreeItem>(gItems.size());
  // Find the sibling to insert after: the last one, or the last not greater.
  TreeItem* link = &firstOf(parent);
  while (*link != NoItem) {
    Item& sibling = gItems[static_cast<size_t>(*link) - 1];
    if (place == InsertSorted && compareTreeTexts(sibling.text.c_str(), text) > 0) break;
    link = &sibling.nextSibling;
  }
  gItems.back().nextSibling = *link;
  *link = handle;
  return handle;
}

void killTree(TreeItem handle) {
  Item* item = itemOf(handle);
  if (!item) return;
  for (TreeItem child = item->firstChild; child != NoItem;) {
    TreeItem next = gItems[static_cast<size_t>(child) - 1].nextSibling;
    killTree(child);
    child = next;
  }
  item->alive = false;
  if (gCaret == handle) gCaret = NoItem;
}

int deleteItem(TreeItem handle) {
  if (handle == NoItem) {
    gItems.clear();
    gFirstRoot = NoItem;
    gCaret = NoItem;
    return 0;
  }
  Item* item = itemOf(handle);
  if (!item) return -1;
  TreeItem* link = &firstOf(item->parent);
  while (*link != handle)
    link = &gItems[static_cast<size_t>(*link) - 1].nextSibling;
  *link = item->nextSibling;
  killTree(handle);
  return 0;
}

TreeItem root() {
  return gFirstRoot;
}

TreeItem firstChild(TreeItem handle) {
  Item* item = itemOf(handle);
  return item ? item->firstChild : NoItem;
}

TreeItem nextSibling(TreeItem handle) {
  Item* item = itemOf(handle);
  return item ? item->nextSibling : NoItem;
}

TreeItem parentOf(TreeItem handle) {
  Item* item = itemOf(handle);
  return item ? item->parent : NoItem;
}

TreeItem caret() {
  return gCaret;
}

void select(TreeItem handle) {
  gCaret = itemOf(handle) ? handle : NoItem;
}

int getItem(TreeItem handle, char* text, size_t size, int* image, intptr_t* param,
            unsigned* state) {
  Item* item = itemOf(handle);
  if (!item || refuse()) return -1;
  if (text && size > 0) copyText(text, size, item->text.c_str());
  if (image) *image = item->image;
  if (param) *param = item->param;
  if (state) *state = item->state;
  return 0;
}

int setItem(TreeItem handle, const char* text, unsigned state, unsigned mask) {
  Item* item = itemOf(handle);
  if (!item || refuse()) return -1;
  if (text) item->text = text;
  item->state = (item->state & ~mask) | (state & mask);
  return 0;
}

void expand(TreeItem) {}

const TreeControl gTree = {insert, deleteItem, root,    firstChild, nextSibling, parentOf,
                           caret,  select,     getItem, setItem,    expand};

}  // namespace

const TreeControl* memoryTree() {
  return &gTree;
}

void failMemoryTreeAfter(int queries) {
  gQueriesLeft = queries;
}
