// Builds the bytes of the recording database MME.DB in any of its six layouts:
// recordings with titles, start and name-time blocks, sources, channel names, quality
// codes, part records and the trailing lists, and the faults tests need (a wrong
// recording count, bytes after the last record, names that miss the layout probe).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/image_builder.h"

namespace mmedb {

inline constexpr int LayoutCount = 6;

// Offsets of the header fields of a recording record in a layout.
struct Fields {
  uint32_t header;
  uint32_t start;
  uint32_t source;
  uint32_t channel;
  uint32_t quality;
  uint32_t nameTime;
  uint32_t title;
  uint32_t partCount;
  int lists;  // 0: none, 1: list A, 2: lists A and B
};
const Fields& fields(int layout);

// Length of the file names that the layout's probe expects of the first part: 20
// characters in layout 0, 22 in the others.
int probeNameLength(int layout);
// prefix filled up with '0' to the probe's length.
std::string partName(int layout, const std::string& prefix);

struct Start {
  uint16_t year = 2008;
  uint16_t month = 3;
  uint16_t day = 15;
  uint16_t hour = 20;
  uint8_t minute = 15;
  uint8_t second = 0;
};

struct NameTime {
  uint16_t year = 2008;
  uint8_t month = 3;
  uint8_t day = 15;
  uint8_t hour = 20;
  uint8_t minute = 15;
};

struct Part {
  std::string name;  // file name without extension; the record holds "A:\<name>.str"
  uint64_t size = 0;
  uint32_t duration = 0;  // seconds
};

struct Recording {
  std::string title = "News";  // UTF-8, stored as 33 UTF-16 units (cut or padded)
  std::u16string rawTitle;     // used instead of title when not empty
  Start start;
  NameTime nameTime;
  uint8_t source = 1;              // 0x77 DVD, 0 the channel name, else AV<n>
  std::string channel = "      ";  // the 6 bytes as stored
  uint8_t quality = 0;
  std::vector<Part> parts;
  int partCount = -1;  // the header's count; -1: parts.size()
  uint16_t listA = 0;  // items of the trailing lists
  uint16_t listB = 0;
};

struct Database {
  int layout = 2;
  std::vector<Recording> recordings;
  int64_t count = -1;     // N of the file header; -1: recordings.size()
  size_t extraBytes = 0;  // bytes after the last record
};

std::vector<uint8_t> build(const Database& database);

// Puts MME.DB on the disk's FS2 root; returns its first cluster.
uint32_t addTo(image::DiskImage& disk, const Database& database);

// The database of the demo disk: 0000A1B2… one part, 0001C3D4… to 0003C3D4… the
// three parts of one recording, 0000E5F6… one part; names of the layout's length.
Database demoDatabase(int layout);

}  // namespace mmedb
