// The catalogue: one node for every folder, file and title folder that the tree
// shows, in a fixed store of 16000 nodes. A tree item's parameter is its node's index.
#pragma once

#include <cstddef>
#include <cstdint>

#include "catalogue/node_info.h"
#include "catalogue/tree_control.h"
#include "platform/system.h"

struct CatalogueNode {
  char name[NodeNameSize];
  NodeInfo info;
  uint16_t chosenMark;
  uint16_t depth;
  uint16_t partNumber;
  uint16_t entryIndex;
  uint16_t recordingNumber;
  uint16_t titleNode;
  uint16_t chosenParts;
};

struct NodeStore {
  CatalogueNode* nodes = nullptr;  // MaxNodes nodes, from allocPages
  uint32_t count = 0;
};

extern NodeStore nodeStore;

// Takes the store's memory if it has none yet. 0, or -1 after telling the user.
int takeNodeStore();
// Gives the memory back.
void releaseNodeStore();
// Count 0 and no last item at any depth.
void emptyNodeStore();

// Adds a node under the item most recently added at depth - 1, after the text step
// has decided its name and text. 0 when added or hidden, -1 after an error box.
// name is a NodeNameSize buffer, extension a buffer of at least 16 bytes or null.
// rootFile: an entry of FS1's root directory, named by the rules of recordings.
int addNode(char* name, char* extension, NodeInfo* info, int depth, bool rootFile = false);

// Expands the item most recently added at depth.
void expandDepth(int depth);

// The item most recently added at depth.
TreeItem depthItem(int depth);

// Image of a node of that kind and extension.
int nodeIcon(uint16_t kind, const char* extension);

// A folder's NodeInfo: all zero but the folder mark.
NodeInfo folderInfo();

// The node's date and time (local time) as a calendar time.
LocalTime nodeLocalTime(const NodeInfo& info);
