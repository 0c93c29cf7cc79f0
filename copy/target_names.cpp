/*
 * Joins, measures and numbers target paths in the caller's buffers, keeping no state between
 * calls. autoRenameTarget tries names from numberedPath until fileExists finds none. Joining and
 * numbering check only the buffer size; the platform's limits are tested by checkPathLength alone.
 */
#include "copy/target_names.h"

#include <cstdio>
#include <cstring>

#include "base/boxes.h"
#include "base/messages.h"
#include "base/text.h"
#include "copy/safe_name.h"

int fileExists(const char* path, FileEntry* found) {
  FileEntry entry;
  // A result other than 1 counts as absent and leaves found unchanged.
  if (sys.findFile(path, &entry) != 1) return 0;
  if (found) *found = entry;
  return 1;
}

int checkPathLength(const char* path) {
  auto units = [](const char* text, size_t bytes) -> size_t {
    if (sys.pathLimitsInBytes) return bytes;
    char part[TargetPathSize];
    copyText(part, sizeof part, text);
    // Cut here so that charCount measures one name, not the rest of the path.
    part[bytes < sizeof part ? bytes : sizeof part - 1] = 0;
    return charCount(part);
  };
  // A limit of 0 means no limit.
  bool tooLong = sys.maxPathLength && units(path, strlen(path)) > sys.maxPathLength;
  if (!tooLong && sys.maxNameLength) {
    const char* name = path;
    for (const char* p = path;; ++p) {
      if (*p == 0 || isPathSeparator(*p)) {
        if (units(name, static_cast<size_t>(p - name)) > sys.maxNameLength) tooLong = true;
        if (*p == 0) break;
        name = p + 1;
      }
    }
  }
  if (tooLong) return showError(path, "", messageText(MsgPathTooLong));
  return 0;
}

// out = base + separator + the safe form of name. -1 after MsgPathTooLong when the path
// does not fit its buffer.
int joinSafeName(char* out, const char* base, const char* name) {
  char safe[SafeNameSize];
  safeName(name, safe, sizeof safe);
  size_t baseLength = strlen(base);
  size_t nameLength = strlen(safe);
  // With a 4000-byte base, a 94-byte name just fits with its NUL; 95 bytes are refused.
  if (baseLength + 1 + nameLength >= TargetPathSize) {
    char shown[TargetPathSize];
    formatText(shown, sizeof shown, "%s%c%s", base, sys.separator, safe);
    return showError(shown, "", messageText(MsgPathTooLong));
  }
  // memmove lets out and base be the same buffer.
  memmove(out, base, baseLength);
  out[baseLength] = sys.separator;
  memcpy(out + baseLength + 1, safe, nameLength + 1);
  return 0;
}

int numberedPath(const char* path, unsigned long n, char* out, size_t size) {
  char stem[TargetPathSize];
  copyText(stem, sizeof stem, path);
  size_t folder = folderPartLength(stem);
  // Searching behind the folder part keeps a folder's dot out: dir.x/name becomes dir.x/name.001.
  char* dot = strrchr(stem + folder, '.');
  char extension[TargetPathSize] = {};
  if (dot) {
    copyText(extension, sizeof extension, dot);
    *dot = 0;
  }
  int length = snprintf(out, size, "%s.%03lu%s", stem, n, extension);
  return length < 0 || static_cast<size_t>(length) >= size ? -1 : 0;
}

int autoRenameTarget(char* path) {
  char numbered[TargetPathSize];
  for (unsigned long n = 1;; ++n) {
    // path stays unchanged while trying, so name.002.ext follows name.001.ext, not
    // name.001.002.ext.
    if (numberedPath(path, n, numbered, sizeof numbered) != 0) {
      return showError(path, "", messageText(MsgPathTooLong));
    }
    if (!fileExists(numbered)) break;
  }
  copyText(path, TargetPathSize, numbered);
  return 0;
}
