/*
 * Writes a whole file by filling a temporary one beside the target, closing it and renaming it
 * over the final name. A failure before the rename leaves an existing target as it was. The report
 * writer adds a message to the user, chosen by the stage that failed.
 */
#include "base/report_file.h"

#include <algorithm>

#include "base/boxes.h"
#include "base/messages.h"
#include "platform/system.h"

WholeFileResult writeWholeFile(const char* path, const std::string& bytes, uint32_t* error) {
  std::string temporary = std::string(path) + TemporaryNameMark + '1';
  OsHandle file = sys.createAlways(temporary.c_str());
  if (file == NoHandle) {
    if (error) *error = sys.lastError();
    return WholeFileNotCreated;
  }
  bool written = true;
  // Writes of at most 16 MiB: a count the system's calls take on every platform.
  for (size_t at = 0; at < bytes.size() && written;) {
    // For example, 40 MiB goes out as 16, 16 and 8 MiB; empty input skips the loop and still
    // yields an empty file.
    auto size = static_cast<uint32_t>(std::min<size_t>(bytes.size() - at, size_t{1} << 24));
    uint32_t done = 0;
    // A short count is a failure too, even when the call reports success.
    written = sys.writeFile(file, bytes.data() + at, size, &done) == 0 && done == size;
    at += size;
  }
  // Closed even after a failed write, and before the rename or deletion; a failing close also
  // prevents the rename.
  if (sys.closeTarget(file) != 0) written = false;
  if (written && sys.renameFile(temporary.c_str(), path, true) == 0) return WholeFileWritten;
  // The error of the call that failed, before the temporary file goes.
  if (error) *error = sys.lastError();
  sys.deleteFile(temporary.c_str());
  return WholeFileNotWritten;
}

int writeReportFile(const char* path, const std::string& text) {
  uint32_t error = 0;
  switch (writeWholeFile(path, text, &error)) {
    case WholeFileWritten:
      return 0;
    case WholeFileNotCreated:
      return showSystemErrorFor(error, messageText(MsgOpenForWriteError), path);
    case WholeFileNotWritten:
      break;
  }
  return showSystemErrorFor(error, messageText(MsgWriteError), path);
}
