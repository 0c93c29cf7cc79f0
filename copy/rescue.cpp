/*
 * Collects the unreadable ranges of the file being copied and, once it has its final name, files
 * them under that path and writes them beside it. beginRescueFile starts each file with no holes,
 * addHole gathers them in gHoles, and finishRescueFile moves them to gDamaged, which lasts until
 * resetRescueReport.
 */
#include "copy/rescue.h"

#include <cinttypes>
#include <cstdio>

#include "base/boxes.h"
#include "base/messages.h"
#include "base/report_file.h"
#include "disk/rescue_read.h"
#include "platform/system.h"

namespace {

std::vector<ByteRange> gHoles;
std::vector<DamagedCopy> gDamaged;

}  // namespace

void resetRescueReport() {
  gHoles.clear();
  gDamaged.clear();
  resetRescueReads();
}

void beginRescueFile() {
  gHoles.clear();
}

void addHole(uint64_t offset, uint64_t count) {
  if (count == 0) return;
  uint64_t last = offset + count - 1;
  // Holes arrive in rising order; one that touches the last grows it.
  if (!gHoles.empty() && offset <= gHoles.back().last + 1) {
    // Ranges are inclusive: after 512-1023, a hole of 512 bytes at 1024 makes it 512-1535. One
    // lying wholly inside the last changes nothing.
    if (last > gHoles.back().last) gHoles.back().last = last;
    return;
  }
  gHoles.push_back({offset, last});
}

int finishRescueFile(const char* path) {
  std::string list = std::string(path) + DamageListExtension;
  if (gHoles.empty()) {
    // A list of an earlier copy would tell of holes this copy does not have.
    FileEntry entry;
    if (sys.findFile(list.c_str(), &entry) == 1 && !entry.isFolder &&
        sys.deleteFile(list.c_str()) != 0) {
      return showSystemError(messageText(MsgDeleteError), list.c_str());
    }
    return 0;
  }
  // Listed before the write, so the copy counts as damaged even when its list cannot be written.
  gDamaged.push_back({path, gHoles});
  gHoles.clear();
  return writeReportFile(list.c_str(), holeLines(gDamaged.back().holes, sys.lineEnd));
}

const std::vector<DamagedCopy>& damagedCopies() {
  return gDamaged;
}

std::string holeLines(const std::vector<ByteRange>& holes, const char* lineEnd) {
  std::string text;
  for (const ByteRange& hole : holes) {
    // Two numbers of up to 20 digits and the dash fit with room to spare.
    char line[64];
    snprintf(line, sizeof line, "%" PRIu64 "-%" PRIu64, hole.first, hole.last);
    text += line;
    text += lineEnd;
  }
  return text;
}

uint64_t holeBytes(const std::vector<ByteRange>& holes) {
  uint64_t total = 0;
  for (const ByteRange& hole : holes)
    total += hole.last - hole.first + 1;
  return total;
}
