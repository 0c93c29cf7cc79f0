// The service trace: a caption line and a hex dump for every service read, and the
// text of every error box. The lines live in the trace view that the front end
// installs; with no view installed the trace operations do nothing.
#pragma once

#include <cstddef>

struct TraceView {
  void (*addLine)(const char* text);
  int (*lineCount)();
  const char* (*lineAt)(int index);
};

// The view in use; nullptr closes the trace.
void setTraceView(const TraceView* view);
bool traceActive();

void traceLine(const char* text);
void traceHexDump(const void* buffer, size_t length);

// Writes every trace line to a dated file beside the executable and tells the user
// where it is. 0 on success, -1 on failure.
int saveTraceFile();

// The same for a path of the caller's choice.
int saveTraceFileAs(const char* path);

// The file name of a dump saved now, without folder and extension.
void traceFileBaseName(char* out, size_t size);
