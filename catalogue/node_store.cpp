/*
 * Fills the catalogue's fixed node array and the visible tree in step: each node added gets a tree
 * item whose parameter is the node's index. The memory must be taken before nodes are added, and
 * emptying resets the count and the per-depth items. Nodes arrive parents first, since a new
 * item's parent is found from the last item one level up.
 */
#include "catalogue/node_store.h"

#include <cstring>

#include "base/boxes.h"
#include "base/memory.h"
#include "base/messages.h"
#include "base/text.h"
#include "catalogue/item_text.h"
#include "settings/settings.h"

NodeStore nodeStore;

namespace {

// Last item added at each depth; adding at one depth leaves deeper slots untouched.
TreeItem gDepthItems[MaxDepth];

bool sameNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a - 'A' + 'a') : *a;
    char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b - 'A' + 'a') : *b;
    if (x != y) return false;
  }
  // Equal only if both ended together: "jp" against "jpg" stops at 'g' and fails.
  return *a == *b;
}

}  // namespace

int takeNodeStore() {
  if (nodeStore.nodes) return 0;
  nodeStore.nodes =
      static_cast<CatalogueNode*>(allocPages(uint64_t{MaxNodes} * sizeof(CatalogueNode)));
  return nodeStore.nodes ? 0 : -1;
}

void releaseNodeStore() {
  freePages(nodeStore.nodes);
  nodeStore.count = 0;
}

void emptyNodeStore() {
  nodeStore.count = 0;
  for (TreeItem& item : gDepthItems)
    item = NoItem;
}

NodeInfo folderInfo() {
  NodeInfo info;
  memset(&info, 0, sizeof info);
  info.kind = KindFolder;
  return info;
}

LocalTime nodeLocalTime(const NodeInfo& info) {
  LocalTime time;
  time.year = info.year;
  time.month = info.month;
  time.day = info.day;
  time.hour = info.hour;
  time.minute = info.minute;
  time.second = info.second;
  return time;
}

int nodeIcon(uint16_t kind, const char* extension) {
  if (kind == KindFolder) return IconFolder;
  int icon = IconText;
  if (kind < KindFolder && extension && *extension) {
    if (sameNoCase(extension, "jpg")) icon = IconJpg;
    if (sameNoCase(extension, "mp3")) icon = IconMp3;
    if (sameNoCase(extension, "avi")) icon = IconFilm;
    if (sameNoCase(extension, "vro") || sameNoCase(extension, "str")) icon = IconVro;
  }
  // Only the vro and str icon gives way to an error mark: kind 0x21 with "vro" shows
  // IconSizeMismatch, with "jpg" still IconJpg.
  if (icon == IconVro && kind == KindSizeMismatch) icon = IconSizeMismatch;
  if (icon == IconVro && kind == KindChainError) icon = IconChainError;
  return icon;
}

int addNode(char* name, char* extension, NodeInfo* info, int depth, bool rootFile) {
  if (depth >= MaxDepth) return showError(messageText(MsgTooDeep));
  char text[ItemTextSize];
  // Runs first because it gets name, extension and info writable; the icon and node below use what
  // it leaves there.
  ItemTextResult result = buildItemText(text, name, extension, info, rootFile);
  // A hidden node uses no slot and leaves gDepthItems[depth] on the earlier item.
  if (!result.shown) return 0;
  if (nodeStore.count >= MaxNodes) return showError(messageText(MsgTooManyNodes));
  int icon = nodeIcon(info->kind, extension);

  uint32_t index = nodeStore.count;
  CatalogueNode& node = nodeStore.nodes[index];
  memset(&node, 0, sizeof node);
  copyText(node.name, sizeof node.name, name, 127);
  node.info = *info;
  node.depth = static_cast<uint16_t>(depth);
  node.entryIndex = NoEntry;
  if (result.entryIndex >= 0) {
    const RecordingEntry& entry = recordingTable.entries[result.entryIndex];
    node.entryIndex = static_cast<uint16_t>(result.entryIndex);
    node.partNumber = entry.partNumber;
    node.recordingNumber = entry.recordingNumber;
  }

  TreeItem parent = depth == 0 ? NoItem : gDepthItems[depth - 1];
  TreeInsertPlace place = settings.sortOrder == 1 ? InsertLast : InsertSorted;
  TreeItem item = tree().insert(parent, place, text, icon, static_cast<intptr_t>(index));
  if (item == NoItem) return showError(messageText(MsgTreeItemError));
  gDepthItems[depth] = item;
  // Counted only once the tree has the item, so a failed insert leaves the index for the next
  // node.
  ++nodeStore.count;
  return 0;
}

void expandDepth(int depth) {
  if (gDepthItems[depth] != NoItem) tree().expand(gDepthItems[depth]);
}

TreeItem depthItem(int depth) {
  return gDepthItems[depth];
}
