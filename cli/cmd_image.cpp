// ravelin image TARGET [--only metadata|used|found] [--retries N] [--domain-out FILE]
// [ITEM...]: the recorder disk read into the image TARGET and its ddrescue map
// TARGET.map, in the order of value (what the scan needs, the recordings and files with
// the given items first, what the recovery found and the free clusters, the rest), each
// area in ddrescue's phases. The same command again continues from the map; Ctrl-C and
// SIGTERM stop it with the map saved. --domain-out writes a ddrescue domain mapfile of
// the areas that matter first and reads nothing more. Exit status: 0 when every sector
// of the areas asked for is in the image, 3 when some stayed unreadable, 1 when it could
// not start, was stopped or the disk stopped answering, 2 for bad usage.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "base/boxes.h"
#include "base/message_ids.h"
#include "base/messages.h"
#include "catalogue/item_text.h"
#include "catalogue/node_store.h"
#include "catalogue/selection.h"
#include "cli/command_registry.h"
#include "cli/console_copy.h"
#include "cli/console_views.h"
#include "cli/tree_paths.h"
#include "disk/disk_reopen.h"
#include "disk/image_map.h"
#include "disk/mapped_drive.h"
#include "disk/recorder_disk.h"
#include "image/imager.h"

namespace {

// Images the recorder disk into a target file, or only writes a ddrescue domain map of its more
// important areas. The parsed options sit in the variables below, and run() drives everything from
// them. It scans the disk with the target set as the through image and notes the reads made, marks
// the items named by the user, and builds a plan from the disk size and those reads. The plan then
// feeds either the domain map or the imager, whose progress and interrupt checks come back through
// gView. The target path must be set before the scan, and items can be marked only once the scan
// has filled the tree.
std::string gTarget;
std::string gOnly;
int gRetries = 0;
std::string gDomainOut;
std::vector<std::string> gItems;

// CLI11 keeps references to the variables and fills them while parsing, so they must outlive this
// call. The checks reject other --only words and retry counts outside 0 to 1000 at that point.
void setup(CLI::App& command) {
  command.add_option("target", gTarget, "The image file to write (its map: TARGET.map)")
      ->required();
  command
      .add_option("--only", gOnly,
                  "Stop after what the scan needs (metadata), the recordings and files (used), "
                  "or what the recovery found and the free clusters (found)")
      ->check(CLI::IsMember({"metadata", "used", "found"}));
  command.add_option("--retries", gRetries, "Read the bad sectors again N times (default 0)")
      ->check(CLI::Range(0, 1000));
  command.add_option("--domain-out", gDomainOut,
                     "Write a ddrescue domain mapfile of what the scan needs and the recordings "
                     "and files (with --only found, also the found recordings and free "
                     "clusters) for ddrescue -m, and read nothing more");
  command.add_option("items", gItems,
                     "Recordings or files to image first, as ravelin list names them");
}

// An empty --only falls through to AreaRest, so without the option every area is imaged.
ImageArea lastArea() {
  if (gOnly == "metadata") return AreaMetadata;
  if (gOnly == "used") return AreaUsed;
  if (gOnly == "found") return AreaFound;
  return AreaRest;
}

// The unit changes at exactly 2^30 bytes: 1073741824 gives "1.00 GiB", while one byte less rounds
// to "1024.0 MiB".
std::string sizeText(uint64_t bytes) {
  char text[64];
  if (bytes >= (uint64_t{1} << 30)) {
    snprintf(text, sizeof text, "%.2f GiB", bytes / 1073741824.0);
  } else {
    snprintf(text, sizeof text, "%.1f MiB", bytes / 1048576.0);
  }
  return text;
}

// A negative value means there is no estimate. 3725 seconds gives "01:02:05"; the hours are not
// wrapped into days, so 360000 gives "100:00:00".
std::string durationText(int64_t seconds) {
  if (seconds < 0) return "?";
  char text[32];
  snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
           static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

void showProgress(const ImageProgressState& state) {
  if (!stderrIsTerminal()) return;
  // The carriage return and the erase sequence redraw one line in place, so a shorter text leaves
  // no tail of the longer one before it. Sizes are in binary units, but the rate is in decimal
  // megabytes.
  fprintf(stderr,
          "\r\033[K%d/4 %s, %s %d: %s of %s, bad %s in %u, %.1f MB/s, last good read %us ago, "
          "%s left",
          state.area + 1, imageAreaText(state.area), imagePhaseText(state.phase), state.pass,
          sizeText(state.areaRescued).c_str(), sizeText(state.areaBytes).c_str(),
          sizeText(state.badBytes).c_str(), state.badAreas, state.rate / 1e6,
          state.sinceGoodRead / 1000, durationText(state.remaining).c_str());
  fflush(stderr);
}

// Turns a pending interrupt into the view's return code: -1 after Ctrl-C or a similar stop,
// otherwise 0.
int pump() {
  return interrupted() ? -1 : 0;
}

const ImageView gView = {showProgress, pump};

// The tree path of every node of a file.
std::map<int, std::string> nodePaths() {
  std::map<int, std::string> paths;
  walkTree(tree().root(), 0, [&](TreeItem item, int) {
    intptr_t param = -1;
    // The item's parameter is its node index; items without one keep -1 and get no path.
    if (tree().getItem(item, nullptr, 0, nullptr, &param, nullptr) == 0 && param >= 0)
      paths[static_cast<int>(param)] = itemPath(item);
  });
  return paths;
}

void printReport(const ImageReport& report, ImageArea last) {
  // The progress line has no newline of its own, so it is ended here before the report.
  if (stderrIsTerminal()) fprintf(stderr, "\n");
  printf("Image %s:\n", gTarget.c_str());
  for (int area = 0; area < AreaCount; ++area) {
    const AreaReport& part = report.areas[area];
    printf("  %d. %s: %s %llu, %s %llu, %s %llu bytes%s\n", area + 1,
           imageAreaText(static_cast<ImageArea>(area)), messageText(MsgImageRescued),
           static_cast<unsigned long long>(part.rescued), messageText(MsgImageUnreadable),
           static_cast<unsigned long long>(part.unreadable), messageText(MsgImageNotTried),
           static_cast<unsigned long long>(part.notTried), area > last ? " (not asked for)" : "");
  }
  if (report.missing.empty()) return;
  printf("%s\n", messageText(MsgRecordingsNotInImage));
  // Walking the whole tree is put off until some file is known to be missing data.
  std::map<int, std::string> paths = nodePaths();
  for (const MissingFile& file : report.missing)
    printf("  %s: %llu bytes\n", paths[file.node].c_str(),
           static_cast<unsigned long long>(file.missing));
}

// Stops at the first path that names no item; marks set for earlier paths stay, but run() then
// ends with status 2.
bool chooseItems() {
  for (const std::string& path : gItems) {
    TreeItem item = itemByPath(path);
    if (item == NoItem) {
      fprintf(stderr, "ravelin: no item %s\n", path.c_str());
      return false;
    }
    intptr_t param = -1;
    tree().getItem(item, nullptr, 0, nullptr, &param, nullptr);
    // Skips an item that has no node and a node that is already marked, as when a path is given
    // twice.
    if (param < 0 || nodeStore.nodes[param].chosenMark != 0) continue;
    // The call below takes no item, so the selection has to be set first.
    tree().select(item);
    chooseByDoubleClick(false);
  }
  return true;
}

int run() {
  const std::string& through = throughImagePath();
  if (!through.empty() && through != gTarget) {
    fprintf(stderr, "ravelin: image writes TARGET: --through may only name TARGET itself\n");
    return 2;
  }
  if (imageOverADrive(gTarget)) return 1;
  setThroughImagePath(gTarget);
  // Noting is on only around the scan, so the list taken later for the plan holds what the scan
  // needed.
  noteReadsThrough(true);
  setInterruptAborts(true);
  int scanned = scanRecorderDisk();
  noteReadsThrough(false);
  // Without an active through image there is nothing to write to, so this ends the command,
  // whereas a failed scan alone does not.
  if (!throughActive()) {
    setInterruptAborts(false);
    return 1;
  }
  if (scanned != 0)
    fprintf(stderr, "ravelin: the tree could not be read whole; imaging the disk all the same\n");
  if (!chooseItems()) return 2;
  if (reopenRecorderDisk() != 0) return 1;

  ImagePlan plan;
  std::vector<PlannedFile> files;
  buildImagePlan(recorderDisk.identity.size, takeReadsThrough(), &plan, &files);
  ImageArea last = lastArea();
  if (!gDomainOut.empty()) {
    // Only "found" widens the domain; "metadata" still gives the areas up to the recordings and
    // files.
    ImageArea domainLast = gOnly == "found" ? AreaFound : AreaUsed;
    if (writeMapText(gDomainOut.c_str(), domainMapText(plan, domainLast)) != 0) {
      showSystemError(messageText(MsgMapNotSaved), gDomainOut.c_str());
      return 1;
    }
    printf("Domain: areas 1 to %d in %s\n", domainLast + 1, gDomainOut.c_str());
    return 0;
  }
  uint64_t needed = bytesToImage(plan, last);
  uint64_t available = 0;
  uint64_t totalFree = 0;
  // Only the bytes the plan still needs for the requested areas count. If the free space cannot be
  // queried, the check is skipped and imaging goes ahead.
  if (sys.freeSpace(gTarget.c_str(), &available, &totalFree) == 0 && available < needed) {
    char line[160];
    snprintf(line, sizeof line, "%s %s, %s %s", messageText(MsgRequired), groupThousands64(needed),
             messageText(MsgAvailable), groupThousands64(available));
    showError(messageText(MsgImageNoSpace), gTarget.c_str(), line);
    return 1;
  }

  setImageView(&gView);
  ImageOptions options;
  options.lastArea = last;
  options.retries = gRetries;
  ImageReport report;
  runImager(plan, files, options, &report);
  setInterruptAborts(false);
  setImageView(nullptr);
  printReport(report, last);
  if (report.aborted) fprintf(stderr, "ravelin: the image was stopped; the same command goes on\n");
  // A run cut short gives 1 even if the requested areas happen to be whole; unreadable sectors
  // alone give StatusDamaged, judged only up to the last area asked for.
  if (report.failed || report.stopped || report.aborted) return 1;
  return report.whole(last) ? 0 : StatusDamaged;
}

RegisterCommand gImage({"image",
                        "Image the recorder disk into TARGET with a ddrescue map, what matters "
                        "most first",
                        setup, run});

}  // namespace
