#include "catalogue/selection.h"

#include <cstdio>

#include "base/boxes.h"
#include "base/main_view.h"
#include "base/messages.h"
#include "base/saturated.h"
#include "base/text.h"
#include "catalogue/item_text.h"
#include "catalogue/node_store.h"

SelectionList selection;

namespace {

// At most this many siblings are searched for the first mark of a range.
constexpr int RangeSearchLimit = 5000;

struct ReadItem {
  char text[ItemTextSize];
  int index = -1;
};

// Reads an item's text and node. 0, or -1 (after MsgTreeItemError when report is set).
int readItem(TreeItem item, ReadItem* out, bool report = true) {
  intptr_t param = -1;
  if (tree().getItem(item, out->text, sizeof out->text, nullptr, &param, nullptr) != 0 ||
      param < 0 || static_cast<uint64_t>(param) >= nodeStore.count) {
    return report ? showError(messageText(MsgTreeItemError)) : -1;
  }
  out->index = static_cast<int>(param);
  return 0;
}

CatalogueNode& nodeOf(const ReadItem& read) {
  return nodeStore.nodes[read.index];
}

bool isTitle(const CatalogueNode& node) {
  return node.info.kind == KindTitle;
}

void countIn(const CatalogueNode& node) {
  selection.chosenCount += 1;
  selection.chosenBytes = addSaturated(selection.chosenBytes, node.info.size);
}

// The chosen files' bytes counted afresh (after a sum that stopped at its largest value).
uint64_t chosenBytesOfStore() {
  uint64_t bytes = 0;
  for (uint32_t i = 0; i < nodeStore.count; ++i) {
    const CatalogueNode& node = nodeStore.nodes[i];
    if (node.chosenMark != 0 && !isTitle(node)) bytes = addSaturated(bytes, node.info.size);
  }
  return bytes;
}

// Called once the node's mark is off.
void countOut(const CatalogueNode& node) {
  if (selection.chosenCount > 0) selection.chosenCount -= 1;
  if (selection.chosenBytes == UINT64_MAX) {
    selection.chosenBytes = chosenBytesOfStore();
  } else {
    selection.chosenBytes -=
        node.info.size < selection.chosenBytes ? node.info.size : selection.chosenBytes;
  }
}

// Sets the mark, the mark position of the text, the bold state and the counters of
// one item, then writes the item back. 0, or -1 after MsgTreeItemChangeError.
int markItem(TreeItem item, ReadItem& read, bool on, unsigned mask) {
  CatalogueNode& node = nodeOf(read);
  node.chosenMark = on ? 1 : 0;
  if (read.text[0]) read.text[0] = on ? '+' : ' ';
  if (!isTitle(node)) {
    if (on) {
      countIn(node);
    } else {
      countOut(node);
    }
  }
  if (tree().setItem(item, read.text, on ? TreeStateBold : 0, mask) != 0) {
    return showError(messageText(MsgTreeItemChangeError));
  }
  return 0;
}

// Gives a title folder's new mark to each of its parts that differs from it.
int applyTitleMark(TreeItem titleItem, CatalogueNode& title) {
  TreeItem child = tree().firstChild(titleItem);
  if (child == NoItem) return showError(messageText(MsgTreeItemError));
  for (; child != NoItem; child = tree().nextSibling(child)) {
    ReadItem part;
    if (readItem(child, &part) != 0) return -1;
    bool chosen = nodeOf(part).chosenMark != 0;
    if (chosen == (title.chosenMark != 0)) continue;
    if (chosen) {
      // Parts chosen one by one were never counted here; the count stops at 0.
      if (title.chosenParts > 0) title.chosenParts -= 1;
    } else {
      title.chosenParts += 1;
    }
    if (markItem(child, part, !chosen, TreeStateBold | TreeStateSelected) != 0) return -1;
  }
  return 0;
}

void updateClearButton() {
  enableClear(selection.chosenCount != 0);
}

// The core of every marking: toggles one file or title folder.
int toggleItem(TreeItem item, ReadItem& read) {
  CatalogueNode& node = nodeOf(read);
  int result = markItem(item, read, node.chosenMark == 0, TreeStateBold | TreeStateSelected);
  if (result == 0 && isTitle(node)) result = applyTitleMark(item, node);
  updateChosenStatus();
  updateClearButton();
  return result;
}

void dropGroup() {
  selection.groupPending = false;
  selection.groupFirst = NoItem;
  selection.groupLast = NoItem;
  selection.groupParent = NoItem;
}

// Toggles every file and title folder strictly between the two marks of a group.
void toggleRange() {
  TreeItem at = tree().firstChild(selection.groupParent);
  if (at == NoItem) {
    showError(messageText(MsgTreeItemError));
    return;
  }
  TreeItem stop = selection.groupLast;
  for (int looked = 1;; ++looked) {
    if (at == selection.groupFirst || at == selection.groupLast) {
      stop = at == selection.groupLast ? selection.groupFirst : selection.groupLast;
      break;
    }
    if (looked >= RangeSearchLimit) break;
    at = tree().nextSibling(at);
    if (at == NoItem) {
      showError(messageText(MsgTreeItemError));
      return;
    }
  }
  for (TreeItem next = tree().nextSibling(at);; next = tree().nextSibling(next)) {
    if (next == NoItem) {
      showError(messageText(MsgTreeItemError));
      return;
    }
    if (next == stop) return;
    ReadItem read;
    if (readItem(next, &read) != 0) return;
    if (nodeOf(read).info.kind == KindFolder) continue;
    if (toggleItem(next, read) != 0) return;
  }
}

// Unmarks every chosen item below parent. False when an item could not be read.
bool clearBelow(TreeItem parent) {
  for (TreeItem child = tree().firstChild(parent); child != NoItem;
       child = tree().nextSibling(child)) {
    ReadItem read;
    if (readItem(child, &read) != 0) return false;
    CatalogueNode& node = nodeOf(read);
    if (node.info.kind != KindFolder && node.chosenMark == 1)
      markItem(child, read, false, TreeStateBold);
    // A title folder's parts are all cleared with it: none is left to count.
    if (isTitle(node)) node.chosenParts = 0;
    if (!clearBelow(child)) return false;
  }
  return true;
}

// Depth-first search below and including item for the item of a node. The item, NoItem
// when there is none, or -1 after MsgTreeItemError.
TreeItem findItemOf(TreeItem item, int index) {
  for (; item != NoItem; item = tree().nextSibling(item)) {
    ReadItem read;
    if (readItem(item, &read) != 0) return -1;
    if (read.index == index) return item;
    TreeItem found = findItemOf(tree().firstChild(item), index);
    if (found != NoItem) return found;
  }
  return NoItem;
}

bool anyChosen() {
  return selection.chosenCount != 0;
}

}  // namespace

void resetSelection() {
  selection = SelectionList{};
  setChosenQuestion(anyChosen);
  updateGroupNotice();
}

ChosenLines chosenLines(uint32_t count, uint64_t bytes) {
  ChosenLines lines;
  if (count == 0) return lines;
  char text[256];
  formatText(text, sizeof text, "%s %u", messageText(MsgChosenFiles), count);
  lines.count = text;
  char digits[64];
  snprintf(digits, sizeof digits, "%10.2lf", static_cast<double>(bytes) / 1048576.0);
  formatText(text, sizeof text, "( %s Mb )", groupThousandsFraction(digits, 11, 2));
  lines.size = text;
  return lines;
}

void updateChosenStatus() {
  showSelection(selection.chosenCount, selection.chosenBytes);
}

void updateGroupNotice() {
  if (!selection.groupPending) {
    showGroupNotice("");
    return;
  }
  char notice[512];
  formatText(notice, sizeof notice, "  %s  ", messageText(MsgBeginningNoted));
  showGroupNotice(notice);
}

bool chooseByDoubleClick(bool shift) {
  return chooseItemByDoubleClick(tree().caret(), shift);
}

bool chooseItemByDoubleClick(TreeItem item, bool shift) {
  if (item == NoItem) return false;
  ReadItem read;
  if (readItem(item, &read, false) != 0) return false;
  if (nodeOf(read).info.kind == KindFolder) return false;
  if (shift && selection.groupPending) {
    if (tree().parent(item) != selection.groupParent) {
      showError(messageText(MsgGroupSecondName), messageText(MsgGroupSameFolder));
      return true;
    }
    if (item == selection.groupFirst) {
      showError(messageText(MsgGroupSecondName), messageText(MsgGroupDiffer));
      return true;
    }
  }
  if (toggleItem(item, read) != 0) return false;
  if (!shift) {
    dropGroup();
  } else if (!selection.groupPending) {
    selection.groupPending = true;
    selection.groupFirst = item;
    selection.groupParent = tree().parent(item);
  } else {
    selection.groupLast = item;
    toggleRange();
    dropGroup();
  }
  updateGroupNotice();
  return true;
}

bool chooseAndAdvance() {
  TreeItem item = tree().caret();
  if (!chooseByDoubleClick(false)) return false;
  TreeItem next = tree().nextSibling(item);
  if (next == NoItem) return false;
  tree().select(next);
  return true;
}

void clearChosen() {
  TreeItem root = tree().root();
  if (root == NoItem) return;
  clearBelow(root);
  updateChosenStatus();
  updateClearButton();
}

int unchooseCopied(int index) {
  if (index < 0 || static_cast<uint32_t>(index) >= nodeStore.count) return -1;
  nodeStore.nodes[index].chosenMark = 2;
  TreeItem item = findItemOf(tree().root(), index);
  if (item == NoItem || item == -1) return -1;
  ReadItem read;
  if (readItem(item, &read) != 0) return -1;
  CatalogueNode& node = nodeOf(read);
  if (node.chosenMark != 2) return showError(messageText(MsgListError));
  if (read.text[0]) read.text[0] = ' ';
  if (tree().setItem(item, read.text, 0, TreeStateBold) != 0)
    return showError(messageText(MsgTreeItemChangeError));
  node.chosenMark = 0;
  if (!isTitle(node)) countOut(node);
  updateChosenStatus();
  return 0;
}
