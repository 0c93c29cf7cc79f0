// ravelin recover [--list] [--json] [--to DIR] [--manifest FILE] [--rescue] [ID...]:
// the deleted and lost recordings the engine finds, listed as a table or as JSON, or
// written into DIR (all of them, or those whose ids are given) through the same
// temporary-name copy as copy, with its progress line, Ctrl-C, --manifest and
// --rescue. Exit status: 0 when everything written is whole, 3 when a recording
// written is incomplete or damaged, 1 on a failure, 2 for bad usage.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "base/boxes.h"
#include "base/messages.h"
#include "cli/command_registry.h"
#include "cli/console_copy.h"
#include "cli/console_views.h"
#include "cli/sha256_openssl.h"
#include "copy/copy_commands.h"
#include "copy/copy_options.h"
#include "copy/manifest.h"
#include "copy/rescue.h"
#include "copy/target_checks.h"
#include "recover/recovery.h"

namespace {

bool gList = false;
bool gJson = false;
std::string gTo;
std::string gManifest;
bool gRescue = false;
std::vector<size_t> gIds;

constexpr char ScanText[] = "Searching the free clusters for recordings";
constexpr char WriteTitle[] = "Writing the recovered recordings";

void setup(CLI::App& command) {
  command.add_flag("--list", gList, "List what can be got back (the default)");
  command.add_flag("--json", gJson, "List as JSON");
  command.add_option("--to", gTo, "Write the recordings into the folder DIR");
  command.add_option("--manifest", gManifest,
                     "Write the SHA-256 of every recording written to FILE, as sha256sum -c "
                     "reads it");
  command.add_flag("--rescue", gRescue,
                   "Go on past unreadable sectors: zeros in their place, each damaged file "
                   "listed, with NAME.bad beside it");
  command.add_option("ids", gIds, "The recordings to write, by the ids of the list (all without)")
      ->check(CLI::PositiveNumber);
}

std::string timeText(const NodeInfo& info) {
  char text[32];
  snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", info.year, info.month, info.day,
           info.hour, info.minute, info.second);
  return text;
}

void printJson(const RecoveryList& list) {
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  for (size_t i = 0; i < list.items.size(); ++i) {
    const RecoveredItem& item = list.items[i];
    nlohmann::ordered_json entry;
    entry["id"] = i + 1;
    entry["name"] = item.name;
    entry["kind"] = item.kind == RecoveredLost ? "lost" : "deleted";
    // Fields of the packed record are copied out: json binds references to its values.
    entry["size"] = static_cast<uint64_t>(item.info.size);
    entry["recordSize"] = item.named ? nlohmann::ordered_json(item.recordSize) : nullptr;
    entry["clusters"] = item.clusters.size();
    entry["firstCluster"] = item.clusters.front();
    entry["firstTime"] =
        item.hasClock ? nlohmann::ordered_json(clockText(item.firstClock)) : nullptr;
    entry["lastTime"] = item.hasClock ? nlohmann::ordered_json(clockText(item.lastClock)) : nullptr;
    entry["complete"] = item.complete;
    entry["uncertainLinks"] = item.uncertainLinks;
    entry["time"] = item.named ? nlohmann::ordered_json(timeText(item.info)) : nullptr;
    items.push_back(entry);
  }
  printf("%s\n", items.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}

void printList(const RecoveryList& list) {
  if (list.items.empty()) {
    printf("No deleted or lost recordings found.\n");
  } else {
    printf("%s", recoveryTable(list, "\n").c_str());
  }
  printf("%u free clusters looked at, %u of them start with a pack header", list.freeClusters,
         list.candidates);
  if (list.unreadable > 0) printf(", %u could not be read", list.unreadable);
  printf(".\n");
}

const TargetDialogsView gTargets = {[](const SaveFileRequest&, char*, size_t) { return -1; },
                                    browseAnswer, notEnoughSpaceAnswer};

int write(const RecoveryList& list) {
  std::vector<size_t> chosen;
  if (gIds.empty()) {
    for (size_t i = 0; i < list.items.size(); ++i)
      chosen.push_back(i);
  }
  for (size_t id : gIds)
    chosen.push_back(id - 1);
  if (chosen.empty()) {
    printf("Nothing to write.\n");
    return 0;
  }
  answerBrowseWith(gTo);
  setTargetDialogsView(&gTargets);
  copyOptions.rescue = gRescue;
  copyOptions.manifest = !gManifest.empty();
  // The hash for --manifest, and for the list of checksums the user may have chosen.
  setSha256View(opensslSha256());
  resetRescueReport();
  resetManifest();
  uint32_t errorsBefore = errorBoxesShown();
  setInterruptAborts(true);
  int result = copyRecovered(list, chosen, WriteTitle);
  setInterruptAborts(false);
  printf("%s: %u recording%s written (%llu bytes), to %s\n", result == 0 ? "Done" : "Stopped",
         copySummary.filesCopied, copySummary.filesCopied == 1 ? "" : "s",
         static_cast<unsigned long long>(copySummary.bytesCopied), gTo.c_str());
  if (gRescue) printDamagedCopies();
  int status = copyStatus(result, errorsBefore);
  // A recording written in part is not all that it was.
  for (size_t index : chosen) {
    if (status == 0 && !list.items[index].complete) status = StatusDamaged;
  }
  if (!gManifest.empty() && writeManifestFile(gManifest, gTo) != 0) return 1;
  return status;
}

int run() {
  if ((gList || gJson) && !gTo.empty()) {
    fprintf(stderr, "ravelin: --list and --json list; --to writes: give one of them\n");
    return 2;
  }
  if (gTo.empty() && (!gManifest.empty() || gRescue || !gIds.empty())) {
    fprintf(stderr, "ravelin: ids, --manifest and --rescue need --to DIR\n");
    return 2;
  }
  if (scanRecorderDisk() != 0) return 1;
  RecoveryList list;
  setInterruptAborts(true);
  findRecoveries(ScanText, &list);
  setInterruptAborts(false);
  if (list.aborted) {
    fprintf(stderr, "ravelin: the search was stopped\n");
    return 1;
  }
  for (size_t id : gIds) {
    if (id > list.items.size()) {
      fprintf(stderr, "ravelin: no recording %zu: the list has %zu\n", id, list.items.size());
      return 2;
    }
  }
  if (gTo.empty()) {
    if (gJson) {
      printJson(list);
    } else {
      printList(list);
    }
    return 0;
  }
  return write(list);
}

RegisterCommand gRecover({"recover",
                          "List the deleted and lost recordings that can be got back, or write "
                          "them into a folder",
                          setup, run});

}  // namespace
