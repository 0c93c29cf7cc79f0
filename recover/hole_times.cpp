/*
 * Turns each hole of a copied stream into a text with the clock times on either side of it. The
 * clock of the first pack found is the zero point, and without it no hole gets a time. Then each
 * hole is searched outwards by whole packs, backwards and forwards, through one file handle that
 * is closed after the last hole.
 */
#include "recover/hole_times.h"

#include <algorithm>
#include <cstdio>

#include "base/message_ids.h"
#include "base/messages.h"
#include "platform/system.h"
#include "recover/mpeg_pack.h"

namespace {

// How far from a hole a pack is looked for.
constexpr uint64_t SearchBytes = uint64_t{4} << 20;

bool packAt(OsHandle file, uint64_t offset, uint64_t size, uint64_t* clock) {
  if (offset + PackHeaderSize > size) return false;
  uint8_t bytes[PackHeaderSize + 8];
  // Near the file's end fewer bytes are asked for, so that a short last pack is not taken for a
  // failed read.
  uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(sizeof bytes, size - offset));
  uint32_t done = 0;
  PackHeader header;
  if (sys.seekFile(file, offset) != 0 || sys.readFile(file, bytes, length, &done) != 0 ||
      done != length || !readPackHeader(bytes, length, &header))
    return false;
  *clock = header.scr;
  return true;
}

// Fractions of a second are dropped: 751 seconds' ticks give 00:12:31.
std::string timeOf(uint64_t ticks) {
  uint64_t seconds = ticks / ClockRate;
  char text[32];
  snprintf(text, sizeof text, "%02llu:%02u:%02u", static_cast<unsigned long long>(seconds / 3600),
           static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
  return text;
}

}  // namespace

std::vector<std::string> holeTimes(const char* path, const std::vector<ByteRange>& holes) {
  std::vector<std::string> times(holes.size());
  OsHandle file = sys.openForReading(path);
  if (file == NoHandle) return times;
  uint64_t size = 0;
  uint64_t first = 0;
  bool started = sys.fileSize(file, &size) == 0;
  // The recording's start: the first pack of the copy.
  uint64_t at = 0;
  while (started && at < SearchBytes && !packAt(file, at, size, &first))
    at += PackSize;
  started = started && at < SearchBytes;
  for (size_t i = 0; started && i < holes.size(); ++i) {
    const ByteRange& hole = holes[i];
    // The last pack whose header lies wholly before the hole.
    uint64_t before = 0;
    bool haveBefore = false;
    if (hole.first >= PackHeaderSize) {
      // A hole at 3 * PackSize starts the search at pack 2, one at 3 * PackSize + PackHeaderSize
      // at pack 3.
      uint64_t pack = (hole.first - PackHeaderSize) / PackSize * PackSize;
      for (uint64_t step = 0; step < SearchBytes / PackSize && !haveBefore; ++step) {
        haveBefore = packAt(file, pack, size, &before);
        // Pack 0 has been tried; subtracting again would wrap the unsigned offset.
        if (pack < PackSize) break;
        pack -= PackSize;
      }
    }
    // The first pack after it.
    uint64_t after = 0;
    bool haveAfter = false;
    // hole.last is inclusive; a partly covered pack is skipped.
    uint64_t pack = (hole.last + 1 + PackSize - 1) / PackSize * PackSize;
    for (uint64_t step = 0; step < SearchBytes / PackSize && !haveAfter && pack < size;
         ++step, pack += PackSize)
      haveAfter = packAt(file, pack, size, &after);
    if (!haveBefore || !haveAfter) continue;
    char text[96];
    snprintf(text, sizeof text, messageText(MsgHoleTimes),
             timeOf(clockDelta(first, before)).c_str(), timeOf(clockDelta(first, after)).c_str());
    times[i] = text;
  }
  sys.closeHandle(file);
  return times;
}
