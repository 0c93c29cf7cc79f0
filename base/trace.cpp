#include "base/trace.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

const TraceView* gView = nullptr;

constexpr size_t BytesPerLine = 128;

}  // namespace

void setTraceView(const TraceView* view) {
  gView = view;
}

const TraceView* traceView() {
  return gView;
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
