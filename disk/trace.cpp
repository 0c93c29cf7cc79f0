#include "disk/trace.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/system.h"
#include "settings/messages.h"
#include "shell/boxes.h"
#include "shell/text.h"

#ifndef RAVELIN_CONTACT_ADDRESS
#define RAVELIN_CONTACT_ADDRESS "dumps@ravelin.invalid"
#endif

namespace {

const TraceView* gView = nullptr;

constexpr size_t BytesPerLine = 128;

bool writeAll(OsHandle file, const char* bytes, size_t length) {
  uint32_t done = 0;
  return sys.writeFile(file, bytes, static_cast<uint32_t>(length), &done) == 0 && done == length;
}

// The file's text gathered into large writes.
struct TraceWriter {
  OsHandle file;
  std::string pending;
  bool add(const char* bytes, size_t length) {
    pending.append(bytes, length);
    return pending.size() < (1u << 16) || flush();
  }
  bool flush() {
    bool written = writeAll(file, pending.data(), pending.size());
    pending.clear();
    return written;
  }
};

// One trace line and a line end, as a text-mode file has it: every line feed,
// those inside the line (the texts of error boxes) included, becomes the
// platform's line end.
bool writeTraceLine(TraceWriter& out, const char* text) {
  size_t endLength = strlen(sys.lineEnd);
  while (true) {
    const char* feed = strchr(text, '\n');
    size_t length = feed ? static_cast<size_t>(feed - text) : strlen(text);
    if (!out.add(text, length) || !out.add(sys.lineEnd, endLength)) return false;
    if (!feed) return true;
    text = feed + 1;
  }
}

}  // namespace

void setTraceView(const TraceView* view) {
  gView = view;
}

bool traceActive() {
  return gView != nullptr;
}

void traceLine(const char* text) {
  if (gView) gView->addLine(text);
}

void traceHexDump(const void* buffer, size_t length) {
  if (!gView || length == 0) return;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  size_t z = length;
  while (z > 0 && bytes[z - 1] == 0)
    --z;
  if (z == 0) {
    traceLine("All bytes == 0");
    return;
  }
  --z;  // position of the last non-zero byte
  bool zeroTail = z < length - 1;
  // When the last non-zero byte ends a line, one zero more starts the next line.
  if (zeroTail && (z + 1) % BytesPerLine == 0) ++z;
  static const char Digits[] = "0123456789ABCDEF";
  char line[BytesPerLine * 4 + 64];
  int number = 1;
  for (size_t o = 0; o <= z; o += BytesPerLine, ++number) {
    int used = snprintf(line, sizeof line, "%4d: %06X:", number, static_cast<unsigned>(o));
    // The bytes as " %02X" each, written digit by digit: a table of 16 MiB makes
    // 131,072 lines.
    for (size_t j = 0; j < BytesPerLine && o + j < length; ++j) {
      uint8_t byte = bytes[o + j];
      line[used++] = ' ';
      line[used++] = Digits[byte >> 4];
      line[used++] = Digits[byte & 15];
      if (j % 8 == 7) line[used++] = ' ';
      if (o + j >= z && zeroTail) {
        memcpy(line + used, " (0)", 4);
        used += 4;
        break;
      }
    }
    line[used] = 0;
    traceLine(line);
  }
}

void traceFileBaseName(char* out, size_t size) {
  LocalTime now;
  sys.localTime(&now);
  formatText(out, size, "%04d_%02d_%02d_%02d_%02d_dump_for_oxbane", now.year, now.month, now.day,
             now.hour, now.minute);
}

int saveTraceFile() {
  char path[1024];
  if (sys.executablePath(path, sizeof path) != 0) return -1;
  char* name = strrchr(path, sys.separator);
  name = name ? name + 1 : path;
  char base[128];
  traceFileBaseName(base, sizeof base);
  // A folder so long that the dated name does not fit counts as no path.
  size_t room = sizeof path - static_cast<size_t>(name - path);
  if (strlen(base) + 4 >= room) return -1;
  formatText(name, room, "%s.txt", base);
  return saveTraceFileAs(path);
}

int saveTraceFileAs(const char* path) {
  OsHandle file = sys.createAlways(path);
  if (file == NoHandle) return showError(path, "Error open file.");
  int count = gView ? gView->lineCount() : 0;
  TraceWriter out{file, {}};
  bool written = true;
  for (int i = 0; i < count && written; ++i)
    written = writeTraceLine(out, gView->lineAt(i));
  if (!written || !out.flush()) {
    showSystemError(path, messageText(83));
    sys.closeHandle(file);
    return -1;
  }
  sys.closeHandle(file);
  // The message names the file without its folder.
  const char* name = strrchr(path, sys.separator);
  name = name ? name + 1 : path;
  char text[1024];
  formatText(text, sizeof text,
             "File name:\n%s\n\nPlease, compress a file any archiver available at you\n"
             "and send it for analysis Oxbane.\n\ne-mail:  %s",
             name, RAVELIN_CONTACT_ADDRESS);
  showBox(BoxWarning, "Attention!", text);
  return 0;
}
