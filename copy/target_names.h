// Names of a copy's targets: a path joined from a folder and a safe name, the limit of
// a path's length, the existence test and the entry it found, and the numbered names
// that a target takes beside a file it must not replace. The plan of a copy decides
// its targets with these; nothing here asks the user anything but tells a name that
// does not fit.
#pragma once

#include <cstddef>

#include "copy/target_file.h"
#include "copy/target_path.h"
#include "platform/system.h"

// 1 when a file or folder of that path exists, its entry (size, last write, folder or
// not) in found (may be null); 0 if not.
int fileExists(const char* path, FileEntry* found = nullptr);

// 0 if the path fits the platform's limits of a path and of a name; otherwise an error
// box with the path, an empty line and MsgPathTooLong, and -1.
int checkPathLength(const char* path);
// out (TargetPathSize) = base + separator + the safe form of name. -1 after MsgPathTooLong
// when the path does not fit its buffer.
int joinSafeName(char* out, const char* base, const char* name);
// The numbered variant n of a path or name (name.001.ext for 1): the number goes
// before the extension of the last name. -1 when it does not fit size bytes.
int numberedPath(const char* path, unsigned long n, char* out, size_t size);

// Changes path (TargetPathSize) to its first free numbered variant (name.001.ext, ...).
// 0, or -1 after MsgPathTooLong when the numbered path does not fit.
int autoRenameTarget(char* path);
