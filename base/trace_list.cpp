/*
 * Keeps trace lines as strings in one shared list and offers them through a constant table of
 * functions.
 */
#include "base/trace_list.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> gLines;

void addLine(const char* text) {
  gLines.emplace_back(text);
}
int lineCount() {
  return static_cast<int>(gLines.size());
}
const char* lineAt(int index) {
  // The index must be below lineCount, and the pointer holds only until a line is added or the
  // list cleared.
  return gLines[static_cast<size_t>(index)].c_str();
}

const TraceView gView = {addLine, lineCount, lineAt};

}  // namespace

const TraceView* traceListView() {
  return &gView;
}

void clearTraceList() {
  gLines.clear();
}
