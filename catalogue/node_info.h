// What a catalogue node holds of its directory record, and the limits and kinds of
// nodes: the store's size and depth, name and item text sizes, the kinds, the tree's
// images.
#pragma once

#include <cstddef>
#include <cstdint>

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
