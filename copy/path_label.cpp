#include "copy/path_label.h"

#include <cstring>

#include "base/text.h"

void shortenPathForLabel(const char* path, int allowed, TextWidthFunction width, void* context,
                         char* out, size_t size) {
  if (size == 0) return;
  out[0] = 0;
  if (!path || !*path) return;
  size_t length = strlen(path);
  if (width(path, length, context) <= allowed) {
    copyText(out, size, path);
    return;
  }
  // The drive letter, then ":\...".
  char prefix[16];
  size_t first = static_cast<size_t>(nextChar(path) - path);
  if (first >= sizeof prefix - 5) first = 1;
  memcpy(prefix, path, first);
  memcpy(prefix + first, ":\\...", 6);
  int room = allowed - width(prefix, strlen(prefix), context);
  // Characters leave the front one at a time until the rest is narrower than the room.
  const char* rest = path;
  while (*rest && width(rest, strlen(rest), context) >= room)
    rest = nextChar(rest);
  formatText(out, size, "%s%s", prefix, rest);
}
