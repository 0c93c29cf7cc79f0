// The map of a disk image in GNU ddrescue's mapfile format: which bytes of the device
// the image holds (finished, "+") and what became of the others (not tried "?", failed
// and not trimmed "*", failed and not scraped "/", bad sectors "-"), with ddrescue's
// status line (the position, phase and pass of the work). A map is outside input when a
// foreign imager wrote it: it is read strictly, a malformed one refused with its line,
// and nothing in it reaches beyond the image it describes. Maps are written exactly as
// ddrescue writes them, so that ddrescue and ddrescuelog read and continue them.
#pragma once

#include <cstdint>
#include <map>
#include <string>

enum MapStatus : char {
  MapNonTried = '?',
  MapNonTrimmed = '*',
  MapNonScraped = '/',
  MapBadSector = '-',
  MapFinished = '+',
};

// The phase of the status line (current_status).
enum MapPhase : char {
  PhaseCopying = '?',
  PhaseTrimming = '*',
  PhaseScraping = '/',
  PhaseRetrying = '-',
  PhaseFilling = 'F',
  PhaseGenerating = 'G',
  PhaseFinished = '+',
};

struct MapBlock {
  uint64_t pos = 0;
  uint64_t size = 0;
  char status = MapNonTried;
};

// Bytes from pos to end (not included).
struct MapSpan {
  uint64_t pos = 0;
  uint64_t end = 0;
};

// More blocks than this make a map refused: no real rescue comes near it, and a map of
// more would take the program's memory.
inline constexpr uint32_t MaxMapBlocks = 2000000;

class ImageMap {
 public:
  // A map of size bytes, none of them tried.
  explicit ImageMap(uint64_t size = 0);

  uint64_t size() const { return size_; }
  // Gives the bytes from pos on (cut at the map's end) the status.
  void set(uint64_t pos, uint64_t length, char status);
  // The block that holds pos (pos below size()).
  MapBlock blockAt(uint64_t pos) const;
  // The first byte from pos to end whose status is not finished; end when all are.
  uint64_t firstUnfinished(uint64_t pos, uint64_t end) const;
  // Whether every byte from pos to end is finished.
  bool finished(uint64_t pos, uint64_t end) const { return firstUnfinished(pos, end) >= end; }

  // Calls visit(block) for each block, cut to the bytes from pos to end, in order.
  template <typename Visit>
  void forEach(uint64_t pos, uint64_t end, Visit visit) const {
    if (end > size_) end = size_;
    if (pos >= end) return;
    auto it = starts_.upper_bound(pos);
    --it;
    while (it != starts_.end() && it->first < end) {
      auto next = std::next(it);
      uint64_t blockEnd = next == starts_.end() ? size_ : next->first;
      uint64_t from = it->first > pos ? it->first : pos;
      uint64_t to = blockEnd < end ? blockEnd : end;
      visit(MapBlock{from, to - from, it->second});
      it = next;
    }
  }

  // Bytes and blocks of a status over the whole map.
  uint64_t bytes(char status) const;
  uint32_t blocks(char status) const;
  size_t blockCount() const { return starts_.size(); }

  // The status line.
  uint64_t currentPos = 0;
  char currentPhase = PhaseCopying;
  int currentPass = 1;

 private:
  void split(uint64_t at);
  static int slot(char status);

  uint64_t size_ = 0;
  std::map<uint64_t, char> starts_;  // block start: status; a block ends where the next starts
  uint64_t bytes_[5] = {};
  uint32_t blocks_[5] = {};
};

// Why a map was refused: the line (from 1; 0 for the file as a whole) and what is wrong.
struct MapError {
  uint32_t line = 0;
  const char* reason = "";
};

// Reads a map of text for a device of size bytes: blocks beyond size are left out, bytes
// the map does not reach stay not tried. true, or false with the error.
bool parseImageMap(const std::string& text, uint64_t size, ImageMap* map, MapError* error);

// What the comment lines at a map's head say.
struct MapHeading {
  std::string commandLine;
  std::string startTime;  // "YYYY-MM-DD hh:mm:ss"
  std::string status;     // the phase as ddrescue's screen says it, e.g. "Finished"
};

// The map as ddrescue writes it: its comment lines, the status line and the blocks.
std::string formatImageMap(const ImageMap& map, const MapHeading& heading);

// A local time as the map's comment lines give it.
std::string mapTimeText();

// Reads the map file at path. 1 when read; 0 when there is no such file; -1 when it
// cannot be read (error.line 0, the system's error kept) or is malformed.
int loadImageMap(const char* path, uint64_t size, ImageMap* map, MapError* error);

// Writes the map under a temporary name beside path, puts it on the volume and renames
// it over path. 0, or -1 with the system's error kept (nobody told).
int saveImageMap(const char* path, const ImageMap& map, const MapHeading& heading);
// The same for a map already formatted.
int writeMapText(const char* path, const std::string& text);
