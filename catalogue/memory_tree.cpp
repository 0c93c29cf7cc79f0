/*
 * Implements the tree-control function table over plain vectors held in memory. Items refer to one
 * another by handle, not by pointer, and each parent keeps its children's order together with
 * their next-sibling links. Inserts, deletions and text changes also maintain the length of the
 * ordered run at the front of the affected child list, which later sorted inserts search. All
 * state is global to the file, so there is a single tree.
 */
#include "catalogue/memory_tree.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/text.h"

namespace {

// The children of one item, in tree order. The first `sorted` of them are in the order
// of compareTreeTexts, so that a sorted insert finds its place among them by binary
// search; children inserted last out of order stay behind them and are walked.
struct Children {
  std::vector<TreeItem> order;
  // May fall short of the longest ordered run, which costs only a longer walk; counting an item
  // that is out of order would break the binary search.
  size_t sorted = 0;
};

struct Item {
  std::string text;
  int image = 0;
  intptr_t param = 0;
  unsigned state = 0;
  TreeItem parent = NoItem;
  TreeItem nextSibling = NoItem;
  Children children;
  // Cleared on deletion while the slot stays, so the other handles keep their meaning and a
  // deleted one is recognised.
  bool alive = false;
};

std::vector<Item> gItems;  // TreeItem n is gItems[n - 1]
Children gTopLevel;
TreeItem gCaret = NoItem;
int gQueriesLeft = -1;  // -1: never refuse

// The pointer holds only until the next insert, because growing gItems may move the items.
Item* itemOf(TreeItem handle) {
  if (handle <= 0 || static_cast<size_t>(handle) > gItems.size()) return nullptr;
  Item* item = &gItems[static_cast<size_t>(handle) - 1];
  return item->alive ? item : nullptr;
}

// Checks nothing: the handle must lie between 1 and gItems.size().
Item& at(TreeItem handle) {
  return gItems[static_cast<size_t>(handle) - 1];
}

// With 2 left, two calls pass and later ones are refused until the count is set again.
bool refuse() {
  if (gQueriesLeft < 0) return false;
  if (gQueriesLeft == 0) return true;
  --gQueriesLeft;
  return false;
}

Children& childrenOf(TreeItem parent) {
  return parent == NoItem ? gTopLevel : at(parent).children;
}

int compareItems(TreeItem a, TreeItem b) {
  return compareTreeTexts(at(a).text.c_str(), at(b).text.c_str());
}

// The tree-view's rule: a sorted item goes before the first sibling that compares
// greater, or last when none does.
size_t sortedPlace(const Children& list, const char* text) {
  // Take B, D, A, F with 2 sorted: C lands before D at position 1, while E finds nothing greater
  // in B, D, walks past A and stops at F, position 3.
  auto prefixEnd = list.order.begin() + static_cast<std::ptrdiff_t>(list.sorted);
  auto greater = std::upper_bound(list.order.begin(), prefixEnd, text,
                                  [](const char* value, TreeItem sibling) {
                                    return compareTreeTexts(value, at(sibling).text.c_str()) < 0;
                                  });
  if (greater != prefixEnd) return static_cast<size_t>(greater - list.order.begin());
  for (size_t i = list.sorted; i < list.order.size(); ++i) {
    if (compareTreeTexts(at(list.order[i]).text.c_str(), text) > 0) return i;
  }
  return list.order.size();
}

// Takes in the siblings after the ordered ones that are in order with them.
void extendSorted(Children& list) {
  // One item is in order by itself; this also keeps sorted - 1 below from wrapping at 0.
  if (list.sorted == 0 && !list.order.empty()) list.sorted = 1;
  while (list.sorted < list.order.size() &&
         compareItems(list.order[list.sorted - 1], list.order[list.sorted]) <= 0) {
    ++list.sorted;
  }
}

void linkAt(Children& list, size_t position, TreeItem handle) {
  list.order.insert(list.order.begin() + static_cast<std::ptrdiff_t>(position), handle);
  at(handle).nextSibling = position + 1 < list.order.size() ? list.order[position + 1] : NoItem;
  if (position > 0) at(list.order[position - 1]).nextSibling = handle;
  // Between two ordered neighbours the order holds; anywhere else extendSorted decides.
  if (position < list.sorted) ++list.sorted;
  extendSorted(list);
}

void unlink(Children& list, TreeItem handle) {
  auto found = std::find(list.order.begin(), list.order.end(), handle);
  if (found == list.order.end()) return;
  auto position = static_cast<size_t>(found - list.order.begin());
  if (position > 0) at(list.order[position - 1]).nextSibling = at(handle).nextSibling;
  list.order.erase(found);
  if (position < list.sorted) --list.sorted;
  // Removing an item that was out of order can let those behind it join: B, D, A, E with 2 sorted
  // becomes B, D, E with 3.
  extendSorted(list);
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
  gItems.push_back(std::move(item));
  auto handle = static_cast<TreeItem>(gItems.size());
  // Looked up only after push_back, which may reallocate gItems and leave a reference to the
  // parent's children dangling.
  Children& list = childrenOf(parent);
  size_t position = place == InsertSorted ? sortedPlace(list, text) : list.order.size();
  linkAt(list, position, handle);
  return handle;
}

// Marks the whole subtree dead but leaves the parent's list alone, so the top item must be
// unlinked separately. A caret inside the subtree is cleared.
void killTree(TreeItem handle) {
  Item* item = itemOf(handle);
  if (!item) return;
  std::vector<TreeItem> children = std::move(item->children.order);
  item->children = Children{};
  for (TreeItem child : children)
    killTree(child);
  item = &at(handle);
  item->alive = false;
  if (gCaret == handle) gCaret = NoItem;
}

int deleteItem(TreeItem handle) {
  if (handle == NoItem) {
    // Handle numbering restarts at 1 after this, so an old handle may come to name a new item.
    gItems.clear();
    gTopLevel = Children{};
    gCaret = NoItem;
    return 0;
  }
  Item* item = itemOf(handle);
  if (!item) return -1;
  unlink(childrenOf(item->parent), handle);
  killTree(handle);
  return 0;
}

TreeItem root() {
  return gTopLevel.order.empty() ? NoItem : gTopLevel.order.front();
}

TreeItem firstChild(TreeItem handle) {
  Item* item = itemOf(handle);
  return item && !item->children.order.empty() ? item->children.order.front() : NoItem;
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
  // A dead handle is rejected before refuse() runs and so uses up no query. On failure the outputs
  // stay untouched.
  if (!item || refuse()) return -1;
  if (text && size > 0) copyText(text, size, item->text.c_str());
  if (image) *image = item->image;
  if (param) *param = item->param;
  if (state) *state = item->state;
  return 0;
}

// A changed text may break the order of the siblings: the ordered ones then end before
// the changed item, unless it still sits between its neighbours.
void reorderAround(TreeItem handle) {
  Children& list = childrenOf(at(handle).parent);
  auto found = std::find(list.order.begin(), list.order.end(), handle);
  auto position = static_cast<size_t>(found - list.order.begin());
  if (position >= list.sorted) {
    extendSorted(list);
    return;
  }
  bool fits = (position == 0 || compareItems(list.order[position - 1], handle) <= 0) &&
              (position + 1 >= list.sorted || compareItems(handle, list.order[position + 1]) <= 0);
  if (fits) return;
  // The item is not moved, only the run is cut. In B, D, F, changing D to G cuts it to 1;
  // extendSorted then takes G in again and stops at F, leaving 2.
  list.sorted = position;
  extendSorted(list);
}

int setItem(TreeItem handle, const char* text, unsigned state, unsigned mask) {
  Item* item = itemOf(handle);
  if (!item || refuse()) return -1;
  if (text) {
    item->text = text;
    reorderAround(handle);
  }
  // Only the bits in mask change: state 6 with mask 3 and new state 1 gives 4 | 1 = 5.
  item->state = (item->state & ~mask) | (state & mask);
  return 0;
}

void expand(TreeItem) {}

// Filled by position, so the order must match the members of TreeControl.
const TreeControl gTree = {insert, deleteItem, root,    firstChild, nextSibling, parentOf,
                           caret,  select,     getItem, setItem,    expand};

}  // namespace

const TreeControl* memoryTree() {
  return &gTree;
}

void failMemoryTreeAfter(int queries) {
  gQueriesLeft = queries;
}
