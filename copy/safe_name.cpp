/*
 * Rewrites a name in one pass over its characters, then repairs the result in place. The later
 * steps work on the output of the earlier ones, so their order matters.
 */
#include "copy/safe_name.h"

#include <cstring>

#include "base/text.h"

namespace {

bool isForbidden(unsigned char c) {
  return c < 32 || c == 127 || strchr("\\/:*?\"<>|", c) != nullptr;
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// base need not end at length: for "nul.vro" only the first three characters are compared, in
// upper case.
bool isReservedDevice(const char* base, size_t length) {
  static const char* const names[] = {"CON", "PRN", "AUX", "NUL"};
  char word[5] = {};
  if (length == 3) {
    for (size_t i = 0; i < 3; ++i)
      word[i] = upper(base[i]);
    for (const char* name : names) {
      if (strcmp(word, name) == 0) return true;
    }
    return false;
  }
  if (length == 4 && base[3] >= '0' && base[3] <= '9') {
    for (size_t i = 0; i < 3; ++i)
      word[i] = upper(base[i]);
    return strcmp(word, "COM") == 0 || strcmp(word, "LPT") == 0;
  }
  return false;
}

}  // namespace

void safeName(const char* name, char* out, size_t size) {
  if (size < 2) {
    if (size == 1) out[0] = 0;
    return;
  }
  // Step 1, character by character so that no byte of a longer character is touched.
  size_t length = 0;
  for (const char* p = name; *p;) {
    const char* next = nextChar(p);
    size_t n = static_cast<size_t>(next - p);
    if (n == 0) break;
    // Keeps room for the final NUL; a character that does not fit whole ends the name.
    if (length + n >= size) break;
    if (n == 1 && isForbidden(static_cast<unsigned char>(*p))) {
      out[length++] = '_';
    } else {
      memcpy(out + length, p, n);
      length += n;
    }
    p = next;
  }
  out[length] = 0;

  // Step 2.
  bool onlyDots = true;
  for (size_t i = 0; i < length; ++i) {
    if (out[i] != '.') onlyDots = false;
  }
  // An empty name also lands here. Step 3 would turn "..." into "___", so this comes before it.
  if (onlyDots) {
    out[0] = '_';
    out[1] = 0;
    return;
  }

  // Step 3: blanks and dots are single bytes in every narrow character set used.
  for (size_t i = length; i > 0 && (out[i - 1] == '.' || out[i - 1] == ' '); --i)
    out[i - 1] = '_';

  // Step 4.
  const char* dot = strchr(out, '.');
  size_t base = dot ? static_cast<size_t>(dot - out) : length;
  if (isReservedDevice(out, base) && length + 1 < size) {
    // The move takes the NUL along: for "NUL.vro", the five bytes from the dot shift by one and
    // '_' fills index 3.
    memmove(out + base + 1, out + base, length - base + 1);
    out[base] = '_';
  }
}
