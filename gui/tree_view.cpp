/*
 * Fills the engine's table of tree operations with functions that send messages to one tree-view
 * control, and keeps a record of the items' texts, parents and child order beside it. Insertion,
 * deletion and text changes update both, while walking, selection and item queries ask the control
 * alone. windowsTree must run first, since it sets the control that the table's functions use and
 * empties the record.
 */
#include "gui/tree_view.h"

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/text.h"
#include "platform/utf16_win32.h"

namespace {

HWND gControl = nullptr;

// The texts of the items and the order of their children, as inserted, so that a
// sorted insertion finds its place without asking the control for every sibling.
struct Children {
  std::vector<HTREEITEM> items;
  bool sorted = true;  // every sibling is not greater than the next one
};
std::unordered_map<HTREEITEM, std::string> gTexts;
std::unordered_map<HTREEITEM, HTREEITEM> gParents;
std::unordered_map<HTREEITEM, Children> gChildren;  // key nullptr: the top level

HTREEITEM asItem(TreeItem item) {
  return reinterpret_cast<HTREEITEM>(item);
}

TreeItem fromItem(HTREEITEM item) {
  return reinterpret_cast<TreeItem>(item);
}

bool greater(HTREEITEM sibling, const char* text) {
  return compareTreeTexts(gTexts[sibling].c_str(), text) > 0;
}

// The place of a new item among its siblings: before the first one that is greater
// (after every sibling for InsertLast).
size_t placeAmong(const Children& children, TreeInsertPlace place, const char* text) {
  const std::vector<HTREEITEM>& items = children.items;
  if (place == InsertLast) return items.size();
  if (children.sorted) {
    // The binary search needs the siblings in order. It gives the first greater one, so a text
    // equal to existing ones goes after them: among A, C, C a new C gets place 3 and a B place 1.
    auto found =
        std::upper_bound(items.begin(), items.end(), text, [](const char* t, HTREEITEM sibling) {
          return compareTreeTexts(t, gTexts[sibling].c_str()) < 0;
        });
    return static_cast<size_t>(found - items.begin());
  }
  // Out of order, a binary search could miss the place, so the siblings are tried one by one: B,
  // D, A takes a C at 1, before D.
  size_t i = 0;
  while (i < items.size() && !greater(items[i], text))
    ++i;
  return i;
}

TreeItem insert(TreeItem parent, TreeInsertPlace place, const char* text, int image,
                intptr_t param) {
  HTREEITEM parentItem = asItem(parent);
  Children& children = gChildren[parentItem];
  size_t at = placeAmong(children, place, text);
  TVINSERTSTRUCTW insert = {};
  insert.hParent = parentItem ? parentItem : TVI_ROOT;
  // The control wants the sibling before the new item, not an index: place 2 becomes items[1], and
  // place 0 has none, hence TVI_FIRST.
  insert.hInsertAfter = at == 0 ? TVI_FIRST : children.items[at - 1];
  if (place == InsertLast) insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
  std::wstring wide = widen(text);
  insert.item.pszText = wide.data();
  insert.item.iImage = image;
  insert.item.iSelectedImage = image;
  insert.item.lParam = param;
  auto item = reinterpret_cast<HTREEITEM>(
      SendMessageW(gControl, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  // A refused insertion leaves before the new item is recorded, so the record gains no handle that
  // the control lacks.
  if (!item) return NoItem;
  if (at == children.items.size() && at > 0 && greater(children.items[at - 1], text))
    children.sorted = false;
  children.items.insert(children.items.begin() + static_cast<ptrdiff_t>(at), item);
  gTexts[item] = text;
  gParents[item] = parentItem;
  return fromItem(item);
}

// Drops the records of an item and of everything below it. The item's place in its parent's list
// is left to deleteItem.
void forget(HTREEITEM item) {
  auto children = gChildren.find(item);
  if (children != gChildren.end()) {
    // The recursion erases other entries of gChildren while this list is walked, which leaves the
    // unordered_map's iterator to this entry valid.
    for (HTREEITEM child : children->second.items)
      forget(child);
    gChildren.erase(children);
  }
  gTexts.erase(item);
  gParents.erase(item);
}

int deleteItem(TreeItem item) {
  if (item == NoItem) {
    gTexts.clear();
    gParents.clear();
    gChildren.clear();
    return SendMessageW(gControl, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)) ? 0 : -1;
  }
  HTREEITEM handle = asItem(item);
  // The control deletes the item's descendants with it. On failure the record stays as it was;
  // afterwards the handle serves just as a key.
  if (!SendMessageW(gControl, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(handle))) return -1;
  auto parent = gParents.find(handle);
  if (parent != gParents.end()) {
    std::vector<HTREEITEM>& siblings = gChildren[parent->second].items;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), handle), siblings.end());
  }
  forget(handle);
  return 0;
}

// The root and caret relations ignore the item, so their callers pass NoItem; the other three need
// a real one.
TreeItem next(TreeItem item, WPARAM relation) {
  return fromItem(reinterpret_cast<HTREEITEM>(
      SendMessageW(gControl, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(asItem(item)))));
}

TreeItem root() {
  return next(NoItem, TVGN_ROOT);
}

TreeItem firstChild(TreeItem item) {
  return item == NoItem ? NoItem : next(item, TVGN_CHILD);
}

TreeItem nextSibling(TreeItem item) {
  return item == NoItem ? NoItem : next(item, TVGN_NEXT);
}

TreeItem parentOf(TreeItem item) {
  return item == NoItem ? NoItem : next(item, TVGN_PARENT);
}

TreeItem caret() {
  return next(NoItem, TVGN_CARET);
}

void select(TreeItem item) {
  SendMessageW(gControl, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(asItem(item)));
}

int getItem(TreeItem item, char* text, size_t size, int* image, intptr_t* param, unsigned* state) {
  if (item == NoItem) return -1;
  TVITEMW query = {};
  query.hItem = asItem(item);
  query.mask = TVIF_HANDLE;
  // The text comes as UTF-16; the caller's buffer gets it as UTF-8, cut between
  // characters.
  std::wstring wide;
  if (text && size > 0) {
    wide.assign(size, L'\0');
    query.mask |= TVIF_TEXT;
    query.pszText = wide.data();
    query.cchTextMax = static_cast<int>(size);
    text[0] = 0;
  }
  if (image) query.mask |= TVIF_IMAGE;
  if (param) query.mask |= TVIF_PARAM;
  if (state) {
    query.mask |= TVIF_STATE;
    query.stateMask = 0xFF;
  }
  if (!SendMessageW(gControl, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query))) return -1;
  if (text && size > 0) copyText(text, size, narrow(wide.c_str()).c_str());
  if (image) *image = query.iImage;
  if (param) *param = query.lParam;
  if (state) *state = query.state & 0xFF;
  return 0;
}

int setItem(TreeItem item, const char* text, unsigned state, unsigned mask) {
  if (item == NoItem) return -1;
  TVITEMW change = {};
  change.hItem = asItem(item);
  change.mask = TVIF_HANDLE | TVIF_STATE;
  change.state = state;
  change.stateMask = mask;
  std::wstring wide = text ? widen(text) : std::wstring();
  if (text) {
    change.mask |= TVIF_TEXT;
    change.pszText = wide.data();
  }
  if (!SendMessageW(gControl, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&change))) return -1;
  if (text) {
    HTREEITEM handle = asItem(item);
    // The item keeps its place in the control; the new text counts for later sorted insertions,
    // which then search these siblings one by one.
    gTexts[handle] = text;
    // A new text may stand out of order among its siblings.
    gChildren[gParents[handle]].sorted = false;
  }
  return 0;
}

void expand(TreeItem item) {
  SendMessageW(gControl, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(asItem(item)));
}

const TreeControl gTree = {insert, deleteItem, root,    firstChild, nextSibling, parentOf,
                           caret,  select,     getItem, setItem,    expand};

}  // namespace

// The record belongs to one control at a time. Emptying it drops the handles of the former
// control, whose items are not deleted here.
const TreeControl* windowsTree(HWND control) {
  gControl = control;
  gTexts.clear();
  gParents.clear();
  gChildren.clear();
  return &gTree;
}

// Calls do not nest: one call with false resumes drawing. Changes made meanwhile were not painted,
// so the whole control is invalidated then.
void freezeTreeDrawing(bool frozen) {
  if (!gControl) return;
  SendMessageW(gControl, WM_SETREDRAW, frozen ? FALSE : TRUE, 0);
  if (!frozen) InvalidateRect(gControl, nullptr, TRUE);
}
