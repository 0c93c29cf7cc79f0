// The 128-byte directory record of FS1's directories and FS2's root, read through named
// accessors. Its numbers are little-endian; its name area is 45 UTF-16 units stored
// big-endian (how a series splits it into name and extension is the scan's business).
// Bytes 90 to 127 are what a catalogue node keeps of the record.
#pragma once

#include <cstdint>

#include "disk/byte_order.h"

inline constexpr uint32_t DirRecordSize = 128;
inline constexpr uint32_t RecordNameUnits = 45;
// Where the part of the record that a node keeps starts, and its length.
inline constexpr uint32_t RecordInfoOffset = 90;
inline constexpr uint32_t RecordInfoSize = DirRecordSize - RecordInfoOffset;

// The type mark: 0x30 a folder, 0x20 a file, 0 no more records in the directory.
inline uint16_t recordKind(const uint8_t* record) {
  return readLe16(record + 90);
}
inline uint32_t recordFirstCluster(const uint8_t* record) {
  return readLe32(record + 92);
}
// Bytes; 0 for folders.
inline uint64_t recordSize(const uint8_t* record) {
  return readLe64(record + 104);
}
// The low half of the size, all that FS2's root records are read for.
inline uint32_t recordSize32(const uint8_t* record) {
  return readLe32(record + 104);
}
inline const uint8_t* recordInfo(const uint8_t* record) {
  return record + RecordInfoOffset;
}
// Name unit i (0 to 44) in host order.
inline uint16_t recordNameUnit(const uint8_t* record, uint32_t i) {
  return readBe16(record + 2 * i);
}

// The folder's own record or its parent's: "." then 0, ' ' (as some series pad it) or
// a second '.'.
inline bool recordIsDotEntry(const uint8_t* record) {
  uint16_t second = recordNameUnit(record, 1);
  return recordNameUnit(record, 0) == '.' && (second == 0 || second == ' ' || second == '.');
}

// The recorder deletes a record by writing 00 E5 over its first name unit and 0 over
// its first cluster. Both must hold: a record that starts with 00 E5 and still names a
// first cluster is a file whose name begins with that letter, and is shown as one.
inline bool recordIsDeleted(const uint8_t* record) {
  return record[0] == 0x00 && record[1] == 0xE5 && recordFirstCluster(record) == 0;
}
