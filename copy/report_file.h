// Small text files that a copy writes beside its copies (the list of a damaged copy's
// holes, the checksum manifest): written whole under a temporary name and renamed over
// the final name, so that a half-written list never stands under the final name.
#pragma once

#include <string>

// Writes text as the file at path, replacing a file there. 0, or -1 after message 82
// or 83 with the path.
int writeReportFile(const char* path, const std::string& text);
