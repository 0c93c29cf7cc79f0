// Paths on the PC, as the platform writes them: which characters separate names, and
// where the folder part of a path ends. The lowest step of a copy: every other reads
// paths through these.
#pragma once

#include <cstddef>

// Whether c separates names: the platform's separator or '/'.
bool isPathSeparator(char c);
// The length of the folder part of path, including its last separator (or a drive's
// letter and colon where drives exist).
size_t folderPartLength(const char* path);
