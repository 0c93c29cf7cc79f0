// Small files written whole under a temporary name and renamed over the final name, so
// that a half-written file never stands under the final name: the text files a copy
// writes beside its copies (the list of a damaged copy's holes, the checksum manifest),
// and files of the program's own such as a saved search.
#pragma once

#include <cstdint>
#include <string>

// The temporary name is the final name followed by DEL and a digit: no safe name and
// no numbered name holds DEL, so no target of a copy is ever a temporary file.
inline constexpr char TemporaryNameMark = '\x7F';

enum WholeFileResult {
  WholeFileWritten,
  WholeFileNotCreated,  // the temporary file could not be made
  WholeFileNotWritten,  // a write, the close or the rename failed: the temporary is gone
};

// Writes bytes as the file at path, replacing a file there. Tells nobody; error (may be
// null) receives the system's error of the call that failed.
WholeFileResult writeWholeFile(const char* path, const std::string& bytes,
                               uint32_t* error = nullptr);

// Writes text as the file at path, replacing a file there. 0, or -1 after MsgOpenForWriteError
// or 83 with the path.
int writeReportFile(const char* path, const std::string& text);
