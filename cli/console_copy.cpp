/*
 * Gives a copy fixed answers to the questions it may ask, and afterwards reports what the copy
 * recorded. answerBrowseWith has to run before the copy, since browseAnswer has only the folder
 * stored there to offer. The reporting functions read the damaged copies, manifest entries and
 * error count kept by the copy code, so they belong after the copy has returned.
 */
#include "cli/console_copy.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/boxes.h"
#include "base/messages.h"
#include "catalogue/item_text.h"
#include "copy/copy_options.h"
#include "copy/manifest.h"
#include "copy/rescue.h"
#include "copy/target_checks.h"
#include "disk/rescue_read.h"
#include "platform/system.h"
#include "recover/hole_times.h"

namespace {

std::string gFolder;
int gBrowseCalls = 0;

bool isFolder(const std::string& path) {
  FileEntry entry;
  // Only a result of 1 counts as found; entry is not looked at otherwise.
  return sys.findFile(path.c_str(), &entry) == 1 && entry.isFolder;
}

}  // namespace

void answerBrowseWith(const std::string& folder) {
  gFolder = folder;
  gBrowseCalls = 0;
}

int browseAnswer(const char*, const char*, char* out, size_t size) {
  // The call is counted before anything can fail, so a question repeated after a failed answer is
  // refused too.
  if (gBrowseCalls++ > 0) {
    fprintf(stderr, "ravelin: no other place than %s\n", gFolder.c_str());
    return -1;
  }
  if (!isFolder(gFolder) && sys.createFolder(gFolder.c_str()) != 0) {
    fprintf(stderr, "ravelin: cannot create the folder %s\n", gFolder.c_str());
    return -1;
  }
  // The closing zero needs room as well: with a size of 260, a folder of 259 characters fits and
  // one of 260 is refused.
  if (gFolder.empty() || gFolder.size() >= size) return -1;
  memcpy(out, gFolder.c_str(), gFolder.size() + 1);
  return 0;
}

int notEnoughSpaceAnswer(uint64_t available, uint64_t required) {
  fprintf(stderr, "%s\n  %s\n", messageText(MsgAttention), messageText(MsgNotEnoughSpace));
  fprintf(stderr, "  %-12s%s %s\n", messageText(MsgAvailable), groupThousands64(available),
          messageText(MsgBytes));
  fprintf(stderr, "  %-12s%s %s\n", messageText(MsgRequired), groupThousands64(required),
          messageText(MsgBytes));
  return SpaceAnswerNo;
}

void printDamagedCopies() {
  // Told before the test for an empty list, because a disk can stop without leaving a damaged
  // copy.
  if (rescueDiskStopped()) {
    fprintf(stderr,
            "ravelin: the recorder disk stopped answering: no sector of %u clusters in a row "
            "could be read; the copy stopped\n",
            RescueDeadClusterLimit);
  }
  const std::vector<DamagedCopy>& damaged = damagedCopies();
  if (damaged.empty()) return;
  fprintf(stderr, "ravelin: %zu damaged file%s, the unreadable bytes filled with zeros:\n",
          damaged.size(), damaged.size() == 1 ? "" : "s");
  for (const DamagedCopy& copy : damaged) {
    unsigned long long bytes = holeBytes(copy.holes);
    fprintf(stderr, "  %s: %llu byte%s unreadable, listed in %s%s\n", copy.path.c_str(), bytes,
            bytes == 1 ? "" : "s", copy.path.c_str(), DamageListExtension);
    std::string lines = holeLines(copy.holes, "\n");
    std::vector<std::string> times = holeTimes(copy.path.c_str(), copy.holes);
    size_t hole = 0;
    // Pairs line number hole with times[hole]; a missing or empty time just leaves the line
    // without one. The walk relies on a '\n' after every line, the last included: without it find
    // gives npos and end + 1 wraps to 0.
    for (size_t at = 0; at < lines.size(); ++hole) {
      size_t end = lines.find('\n', at);
      std::string time = hole < times.size() && !times[hole].empty() ? "  " + times[hole] : "";
      fprintf(stderr, "    %s%s\n", lines.substr(at, end - at).c_str(), time.c_str());
      at = end + 1;
    }
  }
}

int writeManifestFile(const std::string& path, const std::string& base) {
  if (writeManifest(path.c_str(), base.c_str()) != 0) return -1;
  printf("Manifest: %zu file%s in %s\n", manifestEntries().size(),
         manifestEntries().size() == 1 ? "" : "s", path.c_str());
  return 0;
}

// The order of the tests ranks the outcomes: a failed write gives 1 even with damage, and rescue
// damage gives 3 even when error boxes were shown. The caller takes errorsBefore before the copy
// starts; with 2 before and 3 now, an undamaged copy still gives 1.
int copyStatus(int result, uint32_t errorsBefore) {
  if (result != 0) return 1;
  if (copyOptions.rescue && !damagedCopies().empty()) return StatusDamaged;
  // A file the copy told an error of (a chain that does not end where its file does,
  // say) is never a plain success.
  if (errorBoxesShown() != errorsBefore) return 1;
  return 0;
}
