#include "copy/target_path.h"

#include "platform/system.h"

bool isPathSeparator(char c) {
  return c == sys.separator || c == '/';
}

size_t folderPartLength(const char* path) {
  size_t length = 0;
  for (size_t i = 0; path[i]; ++i) {
    // A drive's letter and colon ("D:name") end a folder part where drives exist.
    bool drive = i == 1 && path[i] == ':' && sys.separator == '\\';
    if (isPathSeparator(path[i]) || drive) length = i + 1;
  }
  return length;
}
