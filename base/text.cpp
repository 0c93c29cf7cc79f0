/*
 * Walks UTF-8 text one character at a time and builds counting, cutting, copying and formatting on
 * that single step. Because nextChar alone decides where a character ends, the limits in bytes and
 * in characters agree on the boundaries.
 */
#include "base/text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

const char* nextChar(const char* text) {
  if (*text == 0) return text;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  int more = 0;
  if (*p >= 0xF0 && *p < 0xF8) {
    more = 3;
  } else if (*p >= 0xE0 && *p < 0xF0) {
    more = 2;
  } else if (*p >= 0xC0 && *p < 0xE0) {
    more = 1;
  }
  ++p;
  // Stops at the first byte that is no continuation, the NUL included, so a truncated sequence
  // never leads past the end.
  while (more-- > 0 && (*p & 0xC0) == 0x80)
    ++p;
  return reinterpret_cast<const char*>(p);
}

size_t charCount(const char* text) {
  size_t count = 0;
  while (*text) {
    text = nextChar(text);
    ++count;
  }
  return count;
}

size_t bytesOfChars(const char* text, size_t maxChars) {
  const char* p = text;
  while (*p && maxChars > 0) {
    p = nextChar(p);
    --maxChars;
  }
  return static_cast<size_t>(p - text);
}

// Length of the longest prefix of text that ends between characters and has at
// most limit bytes.
static size_t fittingBytes(const char* text, size_t limit) {
  const char* p = text;
  while (*p) {
    const char* next = nextChar(p);
    if (static_cast<size_t>(next - text) > limit) break;
    p = next;
  }
  return static_cast<size_t>(p - text);
}

void copyText(char* dst, size_t size, const char* src, size_t maxChars) {
  if (size == 0) return;
  size_t n = bytesOfChars(src, maxChars);
  // With size 4, "aéé" (5 bytes) has boundaries at 1, 3 and 5, so 3 bytes are kept and the NUL
  // fits.
  if (n > size - 1) n = fittingBytes(src, size - 1);
  // memmove, so src may overlap dst.
  memmove(dst, src, n);
  dst[n] = 0;
}

void cutChars(char* text, size_t maxChars) {
  text[bytesOfChars(text, maxChars)] = 0;
}

int formatText(char* dst, size_t size, const char* format, ...) {
  if (size == 0) return 0;
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf uses up args; the second pass needs its own copy.
  va_copy(again, args);
  int n = vsnprintf(dst, size, format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    dst[0] = 0;
    return 0;
  }
  // n excludes the NUL, so n equal to size is already too long.
  if (static_cast<size_t>(n) >= size) {
    // Cut the whole text, so that a character split by the buffer's end is dropped.
    std::string full(static_cast<size_t>(n) + 1, '\0');
    vsnprintf(full.data(), full.size(), format, again);
    copyText(dst, size, full.c_str());
    n = static_cast<int>(strlen(dst));
  }
  va_end(again);
  return n;
}

void appendText(char* dst, size_t size, const char* src) {
  size_t used = strlen(dst);
  if (used + 1 >= size) return;
  copyText(dst + used, size - used, src);
}
