/*
 * Moves parts of recordings out of MEDIA's own level into title folders, in repeated passes over
 * MEDIA's children. A pass opens one folder at the first part 1 it meets, then moves that part and
 * later qualifying siblings with the same recording number into it. Nodes and recording tables
 * must be loaded first, since a part qualifies only through its entry's title record.
 */
#include "catalogue/title_folders.h"

#include <cstring>

#include "base/boxes.h"
#include "base/messages.h"
#include "base/text.h"
#include "catalogue/node_store.h"
#include "catalogue/recording_db.h"
#include "catalogue/tree_control.h"

namespace {

constexpr size_t TreeTextSize = 256 * 4;

// What one pass over MEDIA's children is filling.
struct Pass {
  TreeItem media = NoItem;
  // No uint16_t recording number equals -1, so nothing moves before a folder is open.
  int recording = -1;  // recordingNumber of the title being filled, -1 for none
  TreeItem titleItem = NoItem;
  uint32_t titleNode = 0;
};

// Must hold before makeTitleFolder, which follows both indices unchecked.
bool hasTitleRecord(const CatalogueNode& node) {
  if (node.entryIndex == NoEntry || !recordingTable.entries) return false;
  uint16_t title = recordingTable.entries[node.entryIndex].titleIndex;
  return title != NoEntry && title < titleTable.count;
}

// MEDIA among all the root's children: on the other series the root folder MEDIA's
// own entries stand beside it, and any number of them may sort before it.
TreeItem findMedia() {
  TreeItem child = tree().firstChild(tree().root());
  while (child != NoItem) {
    char text[TreeTextSize];
    if (tree().getItem(child, text, sizeof text, nullptr, nullptr, nullptr) != 0) {
      showError(messageText(MsgTreeItemError));
      return -1;
    }
    if (strcmp(text, "MEDIA") == 0) return child;
    child = tree().nextSibling(child);
  }
  return NoItem;
}

int makeTitleFolder(Pass& pass, uint32_t partNode) {
  const CatalogueNode& part = nodeStore.nodes[partNode];
  pass.recording = part.recordingNumber;
  char text[ItemTextSize];
  titleText(text, sizeof text, static_cast<int>(partNode));
  if (nodeStore.count >= MaxNodes) return showError(messageText(MsgTooManyNodes));
  const RecordingEntry& title =
      titleTable.entries[recordingTable.entries[part.entryIndex].titleIndex];
  uint32_t index = nodeStore.count;
  CatalogueNode& node = nodeStore.nodes[index];
  // The zeroed partNumber makes placePart pass over the folder when the walk reaches it among
  // MEDIA's children.
  memset(&node, 0, sizeof node);
  formatText(node.name, sizeof node.name, "%s [%d]", title.baseName, title.partCount);
  node.info.kind = KindTitle;
  node.depth = part.depth;
  node.entryIndex = NoEntry;
  TreeItem item =
      tree().insert(pass.media, InsertSorted, text, IconTitle, static_cast<intptr_t>(index));
  if (item == NoItem) return showError(messageText(MsgTreeItemError));
  pass.titleItem = item;
  pass.titleNode = index;
  // Counted only once the item exists, so a refused insert leaves the slot free.
  ++nodeStore.count;
  return 0;
}

int placePart(Pass& pass, TreeItem item, const char* text, int image, uint32_t index) {
  CatalogueNode& node = nodeStore.nodes[index];
  if (node.partNumber == 0 || !hasTitleRecord(node)) return 0;
  if (node.partNumber == 1 && pass.recording < 0 && makeTitleFolder(pass, index) != 0) return -1;
  if (node.recordingNumber != pass.recording) return 0;
  // The folder took the part's old depth: with a part at 2, the folder stays at 2 and the part
  // goes to 3.
  node.depth = static_cast<uint16_t>(node.depth + 1);
  node.titleNode = static_cast<uint16_t>(pass.titleNode);
  // Inserted before the old item is deleted, so a refused insert leaves the part's item in MEDIA.
  TreeItem moved =
      tree().insert(pass.titleItem, InsertSorted, text, image, static_cast<intptr_t>(index));
  if (moved == NoItem) return showError(messageText(MsgTreeItemError));
  tree().deleteItem(item);
  return 0;
}

}  // namespace

int showTitles() {
  Pass pass;
  pass.media = findMedia();
  if (pass.media < 0) return -1;
  if (pass.media == NoItem) return 0;
  while (true) {
    pass.recording = -1;
    TreeItem child = tree().firstChild(pass.media);
    if (child == NoItem) return 0;
    while (child != NoItem) {
      // Read first, because placePart may delete child.
      TreeItem next = tree().nextSibling(child);
      char text[TreeTextSize];
      int image = 0;
      intptr_t param = 0;
      if (tree().getItem(child, text, sizeof text, &image, &param, nullptr) != 0) {
        return showError(messageText(MsgTreeItemError));
      }
      if (param >= 0 && static_cast<uint32_t>(param) < nodeStore.count &&
          placePart(pass, child, text, image, static_cast<uint32_t>(param)) != 0) {
        return -1;
      }
      child = next;
    }
    // Each folder takes its part 1 out of MEDIA, so the passes run out: two recordings need two
    // passes and a third that opens nothing.
    if (pass.recording < 0) return 0;
  }
}
