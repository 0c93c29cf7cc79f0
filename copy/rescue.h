// Rescue copies: where the recorder disk cannot read a sector, the copy holds zeros
// and goes on (disk/rescue_read.h). The holes of the file being copied, in byte
// ranges of the copy, and every damaged copy of the command with its holes. Beside
// each damaged copy lies NAME.bad, a text file of its holes, one range a line:
// FIRST-LAST, the offsets of the first and the last unreadable byte, in decimal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ByteRange {
  uint64_t first = 0;
  uint64_t last = 0;  // inclusive
};

struct DamagedCopy {
  std::string path;
  std::vector<ByteRange> holes;  // in rising order, none touching another
};

// Extension of the list of holes beside a damaged copy.
inline constexpr char DamageListExtension[] = ".bad";

// Forgets the damaged copies and the dead clusters of an earlier command.
void resetRescueReport();

// The file being copied: no holes yet; then count unreadable bytes from offset on.
void beginRescueFile();
void addHole(uint64_t offset, uint64_t count);
// The file has its final name at path: a damaged copy is listed and its NAME.bad
// written; a whole copy leaves no NAME.bad of an earlier copy beside it. 0, or -1
// after a message when the list could not be written or the old one removed.
int finishRescueFile(const char* path);

// The damaged copies of the command, in the order they were finished.
const std::vector<DamagedCopy>& damagedCopies();
// The list of holes as NAME.bad holds it, each line ended by lineEnd.
std::string holeLines(const std::vector<ByteRange>& holes, const char* lineEnd);
uint64_t holeBytes(const std::vector<ByteRange>& holes);
