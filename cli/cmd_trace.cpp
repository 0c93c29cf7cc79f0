// ravelin trace: the service trace of a scan, written to the dump file.
#include <CLI/CLI.hpp>

#include "base/trace.h"
#include "base/trace_file.h"
#include "base/trace_list.h"
#include "cli/command_registry.h"

namespace {

// Filled by the --out option during parsing and read later by run; it stays empty when the option
// is absent.
std::string gOut;

void setup(CLI::App& command) {
  command.add_option("--out", gOut, "The file to write (default: the dated name, here)");
}

int run() {
  // The list is emptied and attached before the scan, so the scan's lines go into a fresh list.
  clearTraceList();
  setTraceView(traceListView());
  int result = scanRecorderDisk();
  traceLine("End of dump");
  std::string path = gOut;
  if (path.empty()) {
    char base[128];
    traceFileBaseName(base, sizeof base);
    path = std::string(base) + ".txt";
  }
  int saved = saveTraceFileAs(path.c_str());
  setTraceView(nullptr);
  // A failed scan still gets its trace written, and either failure gives 1.
  if (saved != 0) return 1;
  return result == 0 ? 0 : 1;
}

RegisterCommand gTrace({"trace", "Record the service trace of a scan into a file", setup, run});

}  // namespace
