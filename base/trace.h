// The service trace: a caption line and a hex dump for every service read, and the
// text of every error box (saving it to a file is trace_file's). The lines live in the trace view
// that the front end installs; with no view installed the trace operations do nothing.
#pragma once

#include <cstddef>

struct TraceView {
  void (*addLine)(const char* text);
  int (*lineCount)();
  const char* (*lineAt)(int index);
};

// The view in use; nullptr closes the trace.
void setTraceView(const TraceView* view);
const TraceView* traceView();
bool traceActive();

void traceLine(const char* text);
void traceHexDump(const void* buffer, size_t length);
