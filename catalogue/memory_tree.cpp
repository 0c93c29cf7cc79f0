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

// Compares texts without regard to the case of ASCII letters.
int compareNoCase(const std::string& a, const std::string& b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    auto x = static_cast<unsigned char>(a[i]);
    auto y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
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
    if (place == InsertSorted && compareNoCase(sibling.text, text) > 0) break;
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
