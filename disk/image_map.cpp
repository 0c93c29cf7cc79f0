/*
 * Keeps a rescue map as block starts in an ordered tree and turns it into mapfile text and back. A
 * block runs to the next start or the map's end, so the blocks cover the bytes without gaps, and
 * neighbours differ in status. Status changes go through set, which keeps the totals of each
 * status in step, so asking for them needs no walk. Loading reads the whole file and replays its
 * blocks through set; saving builds the text in memory and puts it in place by way of a temporary
 * file.
 */
#include "disk/image_map.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "platform/system.h"

namespace {

// A status's place here is its index in bytes_ and blocks_: '?' is 0 and '+' is 4. Both arrays
// have five elements, so a status added here needs room there.
constexpr char BlockStatuses[] = "?*/-+";
constexpr char PhaseStatuses[] = "?*/-FG+";

// strchr also finds the terminating zero, so a token of one zero byte would pass; parseImageMap
// refuses lines holding zero bytes before it asks.
bool oneOf(const std::string& token, const char* statuses) {
  return token.size() == 1 && strchr(statuses, token[0]) != nullptr;
}

// A non-negative integer as C++ writes its constants: decimal, 0x hex or 0 octal.
bool parseNumber(const std::string& token, uint64_t* value) {
  if (token.empty()) return false;
  int base = 10;
  size_t at = 0;
  // "0" alone stays decimal, and "0x" without digits falls to the octal branch, where the x is
  // refused.
  if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
    base = 16;
    at = 2;
  } else if (token.size() > 1 && token[0] == '0') {
    base = 8;
    at = 1;
  }
  uint64_t result = 0;
  for (; at < token.size(); ++at) {
    char c = token[at];
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : 99;
    if (digit >= base) return false;
    // Tested before multiplying, since the sum would wrap unnoticed. In decimal,
    // 1844674407370955161 may still take a 5, which gives UINT64_MAX, but not a 6.
    if (result > (UINT64_MAX - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(base))
      return false;
    result = result * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
  }
  *value = result;
  return true;
}

// The words of a line before its comment: "#" at its start or after a blank.
std::vector<std::string> wordsOf(const char* line, size_t length) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < length) {
    while (at < length && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r'))
      ++at;
    if (at >= length || line[at] == '#') break;
    size_t start = at;
    while (at < length && line[at] != ' ' && line[at] != '\t' && line[at] != '\r')
      ++at;
    words.emplace_back(line + start, at - start);
  }
  return words;
}

// Offsets of ddrescue's maps are signed 64-bit numbers.
constexpr uint64_t MaxOffset = static_cast<uint64_t>(INT64_MAX);

bool fail(MapError* error, uint32_t line, const char* reason) {
  error->line = line;
  error->reason = reason;
  return false;
}

}  // namespace

ImageMap::ImageMap(uint64_t size) : size_(size) {
  // An empty map has no blocks at all. Any other has one starting at 0, which split and blockAt
  // rely on when they step back from upper_bound.
  if (size_ == 0) return;
  starts_.emplace(0, MapNonTried);
  bytes_[slot(MapNonTried)] = size_;
  blocks_[slot(MapNonTried)] = 1;
}

// The test of status matters: strchr would find a zero at index 5, past the totals. Zero and
// unknown characters count as '?'.
int ImageMap::slot(char status) {
  const char* at = strchr(BlockStatuses, status);
  return at && status ? static_cast<int>(at - BlockStatuses) : 0;
}

// Makes a block start at this byte, which must lie below size_. Splitting 0..100 at 40 adds a
// start at 40 with the same status: one block more, the bytes unchanged. The equal neighbours this
// leaves are for set to clear up.
void ImageMap::split(uint64_t at) {
  auto it = starts_.upper_bound(at);
  --it;
  if (it->first == at) return;
  starts_.emplace_hint(std::next(it), at, it->second);
  blocks_[slot(it->second)] += 1;
}

void ImageMap::set(uint64_t pos, uint64_t length, char status) {
  if (pos >= size_ || length == 0) return;
  // Compared by subtraction, because pos + length could wrap for a huge length.
  uint64_t end = length > size_ - pos ? size_ : pos + length;
  // With both edges cut, the range consists of whole blocks, and the loop can take each off its
  // status's totals. In an untried map of 100 bytes, set(40, 20, '+') gives starts 0, 40 and 60,
  // and leaves '?' with 80 bytes in 2 blocks.
  split(pos);
  if (end < size_) split(end);
  auto first = starts_.find(pos);
  auto last = end < size_ ? starts_.find(end) : starts_.end();
  for (auto it = first; it != last; ++it) {
    auto next = std::next(it);
    uint64_t blockEnd = next == starts_.end() ? size_ : next->first;
    bytes_[slot(it->second)] -= blockEnd - it->first;
    blocks_[slot(it->second)] -= 1;
  }
  starts_.erase(std::next(first), last);
  first->second = status;
  bytes_[slot(status)] += end - pos;
  blocks_[slot(status)] += 1;
  // Neighbours of the same status become one block.
  if (last != starts_.end() && last->second == status) {
    // Erasing a start lets the block before it run on, so only the block count changes; the bytes
    // are already counted. The other iterators stay valid, as std::map promises.
    starts_.erase(last);
    blocks_[slot(status)] -= 1;
  }
  if (first != starts_.begin() && std::prev(first)->second == status) {
    starts_.erase(first);
    blocks_[slot(status)] -= 1;
  }
}

MapBlock ImageMap::blockAt(uint64_t pos) const {
  if (pos >= size_) return MapBlock{size_, 0, MapNonTried};
  auto it = starts_.upper_bound(pos);
  uint64_t end = it == starts_.end() ? size_ : it->first;
  --it;
  return MapBlock{it->first, end - it->first, it->second};
}

uint64_t ImageMap::firstUnfinished(uint64_t pos, uint64_t end) const {
  // Bytes past the map's end are in no image.
  uint64_t limit = end < size_ ? end : size_;
  while (pos < limit) {
    MapBlock block = blockAt(pos);
    if (block.status != MapFinished) return pos;
    pos = block.pos + block.size;
  }
  // A finished block may reach past end, so the answer is cut to end. When end lies beyond the
  // map, the answer is the map's size instead, and such a range never counts as finished.
  return pos < end ? pos : end;
}

uint64_t ImageMap::bytes(char status) const {
  return bytes_[slot(status)];
}

uint32_t ImageMap::blocks(char status) const {
  return blocks_[slot(status)];
}

// The map is reset first and filled line by line, so after a refusal it holds what came before the
// refused line.
bool parseImageMap(const std::string& text, uint64_t size, ImageMap* map, MapError* error) {
  *map = ImageMap(size);
  bool statusRead = false;
  uint64_t expected = 0;  // where the next block must start
  bool firstBlock = true;
  uint32_t blockLines = 0;
  uint32_t lineNumber = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    ++lineNumber;
    if (memchr(text.data() + at, 0, end - at)) return fail(error, lineNumber, "not a line of text");
    std::vector<std::string> words = wordsOf(text.data() + at, end - at);
    at = end + 1;
    if (words.empty()) continue;
    if (!statusRead) {
      // current_pos current_status [current_pass]
      uint64_t pos = 0;
      uint64_t pass = 1;
      if (words.size() < 2 || words.size() > 3)
        return fail(error, lineNumber, "the status line is not: position, status, pass");
      if (!parseNumber(words[0], &pos) || pos > MaxOffset)
        return fail(error, lineNumber, "the position is not a number");
      if (!oneOf(words[1], PhaseStatuses)) return fail(error, lineNumber, "unknown status");
      if (words.size() == 3) {
        bool decimal = words[2].find_first_not_of("0123456789") == std::string::npos;
        if (!decimal || !parseNumber(words[2], &pass) || pass == 0 || pass > 1000000)
          return fail(error, lineNumber, "the pass is not a positive number");
      }
      map->currentPos = pos;
      map->currentPhase = words[1][0];
      map->currentPass = static_cast<int>(pass);
      statusRead = true;
      continue;
    }
    // pos size status
    uint64_t pos = 0;
    uint64_t length = 0;
    if (words.size() != 3) return fail(error, lineNumber, "a block is not: position, size, status");
    if (!parseNumber(words[0], &pos) || pos > MaxOffset)
      return fail(error, lineNumber, "the position is not a number");
    // Keeping pos + length within MaxOffset also means that expected cannot wrap.
    if (!parseNumber(words[1], &length) || length == 0 || length > MaxOffset - pos)
      return fail(error, lineNumber, "the size is not a number above 0");
    if (!oneOf(words[2], BlockStatuses)) return fail(error, lineNumber, "unknown status");
    // The first block may start anywhere; the bytes before it stay not tried. After it, gaps and
    // overlaps are both refused.
    if (!firstBlock && pos != expected)
      return fail(error, lineNumber, "the block does not start where the one before ends");
    if (++blockLines > MaxMapBlocks) return fail(error, lineNumber, "too many blocks");
    firstBlock = false;
    expected = pos + length;
    // Bytes the image does not have are not in it, whatever the map says.
    if (words[2][0] != MapNonTried) map->set(pos, length, words[2][0]);
  }
  if (!statusRead) return fail(error, lineNumber, "no status line");
  return true;
}

std::string formatImageMap(const ImageMap& map, const MapHeading& heading) {
  std::string text;
  text.reserve(map.blockCount() * 32 + 512);
  char line[160];
  text += "# Mapfile. Created by Ravelin version " RAVELIN_VERSION "\n";
  text += "# Command line: " + heading.commandLine + "\n";
  text += "# Start time:   " + heading.startTime + "\n";
  text += "# Current time: " + mapTimeText() + "\n";
  text += "# " + heading.status + "\n";
  text += "# current_pos  current_status  current_pass\n";
  // Eight digits are the least width, not a limit: 1 MiB is written 0x00100000, and offsets from 4
  // GiB on simply grow longer.
  snprintf(line, sizeof line, "0x%08" PRIX64 "     %c               %d\n", map.currentPos,
           map.currentPhase, map.currentPass);
  text += line;
  text += "#      pos        size  status\n";
  map.forEach(0, map.size(), [&](const MapBlock& block) {
    snprintf(line, sizeof line, "0x%08" PRIX64 "  0x%08" PRIX64 "  %c\n", block.pos, block.size,
             block.status);
    text += line;
  });
  return text;
}

std::string mapTimeText() {
  LocalTime now;
  sys.localTime(&now);
  char text[64];
  snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", now.year, now.month, now.day,
           now.hour, now.minute, now.second);
  return text;
}

int loadImageMap(const char* path, uint64_t size, ImageMap* map, MapError* error) {
  *error = MapError{};
  FileEntry entry;
  if (sys.findFile(path, &entry) != 1) return 0;
  OsHandle file = sys.openForReading(path);
  if (file == NoHandle) {
    error->reason = "the file cannot be opened";
    return -1;
  }
  // A map of the most blocks takes about 64 bytes a line.
  uint64_t length = 0;
  std::string text;
  bool read = sys.fileSize(file, &length) == 0;
  // Checked before the room is taken: the limit of 128,004,096 bytes bounds the memory and lets
  // the length fit the 32-bit size of the single read below.
  if (read && length > uint64_t{MaxMapBlocks} * 64 + 4096) {
    sys.closeHandle(file);
    error->reason = "too many blocks";
    return -1;
  }
  if (read) {
    text.resize(static_cast<size_t>(length));
    uint32_t done = 0;
    // An empty file skips the read and is then refused by the parser for its missing status line.
    read = length == 0 ||
           (sys.readFile(file, text.data(), static_cast<uint32_t>(length), &done) == 0 &&
            done == length);
  }
  sys.closeHandle(file);
  if (!read) {
    error->reason = "the file cannot be read";
    return -1;
  }
  return parseImageMap(text, size, map, error) ? 1 : -1;
}

int saveImageMap(const char* path, const ImageMap& map, const MapHeading& heading) {
  return writeMapText(path, formatImageMap(map, heading));
}

int writeMapText(const char* path, const std::string& text) {
  std::string temporary = std::string(path) + ".tmp";
  OsHandle file = sys.createAlways(temporary.c_str());
  if (file == NoHandle) return -1;
  bool written = true;
  // Written in pieces of at most 1 MiB; a piece written short counts as a failure and ends the
  // loop.
  for (size_t at = 0; written && at < text.size();) {
    auto chunk = static_cast<uint32_t>(std::min<size_t>(text.size() - at, 1u << 20));
    uint32_t done = 0;
    written = sys.writeFile(file, text.data() + at, chunk, &done) == 0 && done == chunk;
    at += chunk;
  }
  // The order matters: the text is flushed and the file closed before the rename, so a failure up
  // to there leaves the old map at path as it was. The file is closed even after a failed write,
  // so that the handle is given back before the temporary file is deleted.
  written = written && sys.flushFile(file) == 0;
  if (sys.closeTarget(file) != 0) written = false;
  if (written && sys.replaceDurably(temporary.c_str(), path) == 0) return 0;
  sys.deleteFile(temporary.c_str());
  return -1;
}
