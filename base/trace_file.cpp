#include "base/trace_file.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "base/boxes.h"
#include "base/messages.h"
#include "base/text.h"
#include "base/trace.h"
#include "platform/system.h"

#ifndef RAVELIN_CONTACT_ADDRESS
#define RAVELIN_CONTACT_ADDRESS "dumps@ravelin.invalid"
#endif

namespace {

bool writeAll(OsHandle file, const char* bytes, size_t length) {
  uint32_t done = 0;
  return sys.writeFile(file, bytes, static_cast<uint32_t>(length), &done) == 0 && done == length;
}

// The file's text gathered into large writes.
struct TraceWriter {
  OsHandle file;
  std::string pending;
  bool add(const char* bytes, size_t length) {
    pending.append(bytes, length);
    return pending.size() < (1u << 16) || flush();
  }
  // The file is a text of the PC's code page.
  bool flush() {
    std::string stored = sys.toTextFile(pending.c_str());
    bool written = writeAll(file, stored.data(), stored.size());
    pending.clear();
    return written;
  }
};

// One trace line and a line end, as a text-mode file has it: every line feed,
// those inside the line (the texts of error boxes) included, becomes the
// platform's line end.
bool writeTraceLine(TraceWriter& out, const char* text) {
  size_t endLength = strlen(sys.lineEnd);
  while (true) {
    const char* feed = strchr(text, '\n');
    size_t length = feed ? static_cast<size_t>(feed - text) : strlen(text);
    if (!out.add(text, length) || !out.add(sys.lineEnd, endLength)) return false;
    if (!feed) return true;
    text = feed + 1;
  }
}

}  // namespace

void traceFileBaseName(char* out, size_t size) {
  LocalTime now;
  sys.localTime(&now);
  formatText(out, size, "%04d_%02d_%02d_%02d_%02d_dump_for_oxbane", now.year, now.month, now.day,
             now.hour, now.minute);
}

int saveTraceFile() {
  char path[1024];
  if (sys.executablePath(path, sizeof path) != 0) return -1;
  char* name = strrchr(path, sys.separator);
  name = name ? name + 1 : path;
  char base[128];
  traceFileBaseName(base, sizeof base);
  // A folder so long that the dated name does not fit counts as no path.
  size_t room = sizeof path - static_cast<size_t>(name - path);
  if (strlen(base) + 4 >= room) return -1;
  formatText(name, room, "%s.txt", base);
  return saveTraceFileAs(path);
}

int saveTraceFileAs(const char* path) {
  OsHandle file = sys.createAlways(path);
  if (file == NoHandle) return showError(path, "Error open file.");
  const TraceView* view = traceView();
  int count = view ? view->lineCount() : 0;
  TraceWriter out{file, {}};
  bool written = true;
  for (int i = 0; i < count && written; ++i)
    written = writeTraceLine(out, view->lineAt(i));
  if (!written || !out.flush()) {
    showSystemError(path, messageText(MsgWriteError));
    sys.closeHandle(file);
    return -1;
  }
  sys.closeHandle(file);
  // The message names the file without its folder.
  const char* name = strrchr(path, sys.separator);
  name = name ? name + 1 : path;
  char text[1024];
  formatText(text, sizeof text,
             "File name:\n%s\n\nPlease, compress a file any archiver available at you\n"
             "and send it for analysis Oxbane.\n\ne-mail:  %s",
             name, RAVELIN_CONTACT_ADDRESS);
  showBox(BoxWarning, "Attention!", text);
  return 0;
}
