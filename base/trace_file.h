// The service trace saved as a text file: beside the executable under a dated name, or
// where the user chooses, one trace line per text line; the user is told where it is.
#pragma once

#include <cstddef>

// Writes every trace line to a dated file beside the executable and tells the user
// where it is. 0 on success, -1 on failure.
int saveTraceFile();

// The same for a path of the caller's choice.
int saveTraceFileAs(const char* path);

// The file name of a dump saved now, without folder and extension.
void traceFileBaseName(char* out, size_t size);
