/*
 * Writes the text to a temporary file beside the final path, closes it, and only then renames it
 * into place.
 */
#include "copy/report_file.h"

#include "base/boxes.h"
#include "base/messages.h"
#include "copy/target_file.h"
#include "platform/system.h"

int writeReportFile(const char* path, const std::string& text) {
  std::string temporary = std::string(path) + TemporaryNameMark + '1';
  OsHandle file = sys.createAlways(temporary.c_str());
  if (file == NoHandle) return showSystemError(messageText(82), path);
  uint32_t done = 0;
  bool written = sys.writeFile(file, text.data(), static_cast<uint32_t>(text.size()), &done) == 0 &&
                 done == text.size();
  // The close runs after a failed write too, and its own failure counts, so the rename is reached
  // only with every byte written.
  if (sys.closeTarget(file) != 0) written = false;
  if (written && sys.renameFile(temporary.c_str(), path, true) == 0) return 0;
  showSystemError(messageText(83), path);
  sys.deleteFile(temporary.c_str());
  return -1;
}
