// The catalogue: one node for every folder, file and title folder that the tree
// shows, in a fixed store of 16000 nodes. A tree item's parameter is its node's index.
#pragma once

#include <cstddef>
#include <cstdint>

#include "catalogue/tree_control.h"
#include "platform/system.h"

inline constexpr int MaxNodes = 16000;
inline constexpr int MaxDepth = 64;

// A name of at most 127 characters; four bytes per character hold any UTF-8 form.
inline constexpr size_t NodeNameSize = 127 * 4 + 1;
// An item text of at most 319 characters.
inline constexpr size_t ItemTextSize = 319 * 4 + 1;

// Kinds of node (the directory record's type mark and the kinds made here).
inline constexpr uint16_t KindFolder = 0x30;
inline constexpr uint16_t KindFile = 0x20;
inline constexpr uint16_t KindSizeMismatch = 0x21;
inline constexpr uint16_t KindChainError = 0x22;
inline constexpr uint16_t KindTitle = 0x2F;

// Images of the tree's image list.
enum TreeIcon {
  IconFolder = 0,
  IconText = 1,
  IconJpg = 2,
  IconMusic = 3,
  IconFilm = 4,
  IconVro = 5,
  IconMp3 = 6,
  IconSizeMismatch = 7,
  IconChainError = 8,
  IconMissing = 9,
  IconVroFolder = 10,
  IconDisc = 11,
  IconTitle = 12,
};

inline constexpr uint16_t NoEntry = 0xFFFF;

// Bytes 90 to 127 of a directory record, as they stand (little-endian).
#pragma pack(push, 1)
struct NodeInfo {
  uint16_t kind;
  uint32_t firstCluster;
  uint8_t second;
  uint8_t minute;
  uint8_t hour;
  uint8_t unused9;
  uint8_t day;
  uint8_t month;
  uint16_t year;
  uint64_t size;
  uint8_t unused22[8];
  uint32_t partWord1;
  uint32_t partWord2;
};
#pragma pack(pop)
static_assert(sizeof(NodeInfo) == 38, "bytes 90 to 127 of a directory record");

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
int addNode(char* name, char* extension, NodeInfo* info, int depth);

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
