// ravelin recover [--list] [--json] [--rescan] [--to DIR] [--manifest FILE] [--rescue]
// [ID...]: the deleted and lost recordings the engine finds, listed as a table or as
// JSON, or written into DIR (all of them, or those whose ids are given) through the same
// temporary-name copy as copy, with its progress line, Ctrl-C, --manifest and
// --rescue. The search runs even where the tree cannot be shown; a search that went to
// its end is saved and used again, while the disk is as it was then, until --rescan; an
// id whose recording a new search finds other than the saved list has it is refused.
// Exit status: 0 when the search went to its end, read every sector it needed and
// everything written is whole; 3 when a cluster, a sector of FAT 1 or of a directory
// could not be read or a recording written is incomplete or damaged; 1 on a failure,
// when the search was stopped or the disk stopped answering; 2 for bad usage.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "base/boxes.h"
#include "base/messages.h"
#include "cli/command_registry.h"
#include "cli/console_copy.h"
#include "cli/console_recovery.h"
#include "cli/console_views.h"
#include "cli/sha256_openssl.h"
#include "copy/copy_commands.h"
#include "copy/copy_options.h"
#include "copy/manifest.h"
#include "copy/rescue.h"
#include "copy/target_checks.h"
#include "recover/evidence.h"
#include "recover/recovery.h"
#include "recover/saved_search.h"

namespace {

bool gList = false;
bool gJson = false;
std::string gTo;
std::string gManifest;
bool gRescue = false;
bool gRescan = false;
std::vector<std::string> gIds;

constexpr char ScanText[] = "Searching the disk for recordings";
constexpr char WriteTitle[] = "Writing the recovered recordings";

void setup(CLI::App& command) {
  command.add_flag("--list", gList, "List what can be got back (the default)");
  command.add_flag("--json", gJson, "List as JSON");
  command.add_flag("--rescan", gRescan,
                   "Search the disk again instead of using the saved search of this disk");
  command.add_option("--to", gTo, "Write the recordings into the folder DIR");
  command.add_option("--manifest", gManifest,
                     "Write the SHA-256 of every recording written to FILE, as sha256sum -c "
                     "reads it");
  command.add_flag("--rescue", gRescue,
                   "Go on past unreadable sectors: zeros in their place, each damaged file "
                   "listed, with NAME.bad beside it");
  command.add_option("ids", gIds,
                     "The recordings to write, by the ids of the list (all without): the "
                     "cluster where each starts, and .PACK where it starts inside it");
}

std::string timeText(const NodeInfo& info) {
  char text[32];
  snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", info.year, info.month, info.day,
           info.hour, info.minute, info.second);
  return text;
}

nlohmann::ordered_json evidenceJson(uint8_t evidence) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  if (evidence & EvidenceClusters) list.push_back("clusters");
  if (evidence & EvidenceTailFill) list.push_back("tailFill");
  if (evidence & EvidenceDuration) list.push_back("duration");
  if (evidence & EvidenceDatabase) list.push_back("database");
  if (evidence & EvidenceFirstCluster) list.push_back("firstCluster");
  return list;
}

nlohmann::ordered_json searchJson(const RecoveryList& list) {
  nlohmann::ordered_json search;
  search["finished"] = list.end == SearchFinished;
  search["aborted"] = list.end == SearchAborted;
  search["diskStopped"] = list.end == SearchDiskStopped;
  search["clustersSearched"] = list.searched;
  search["holes"] = list.holes;
  search["candidates"] = list.candidates;
  search["unreadableClusters"] = list.unreadable;
  search["bytesRead"] = list.bytesRead;
  search["lostChains"] = list.lostChains;
  search["orphanClustersCarved"] = list.carvedClusters;
  search["fatSectorsUnreadable"] = list.fatSectorsUnreadable;
  search["directorySectorsUnreadable"] = list.directorySectorsUnreadable;
  search["deletedRecords"] = list.deletedRecords;
  return search;
}

void printJson(const RecoveryList& list) {
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  for (const RecoveredItem& item : list.items) {
    nlohmann::ordered_json entry;
    entry["id"] = recoveredId(item);
    entry["name"] = recoveredName(item);
    entry["kind"] = recoveredKindName(item.kind);
    // Fields of the packed record are copied out: json binds references to its values.
    entry["size"] = static_cast<uint64_t>(item.info.size);
    entry["recordSize"] =
        item.named()
            ? nlohmann::ordered_json(static_cast<uint64_t>(list.records[item.record].info.size))
            : nullptr;
    entry["clusters"] = item.clusterCount;
    entry["firstCluster"] = item.firstCluster;
    entry["startOffset"] = uint32_t{item.startPack} * 2048u;
    entry["firstTime"] =
        item.hasClock ? nlohmann::ordered_json(clockText(item.firstClock)) : nullptr;
    entry["lastTime"] = item.hasClock ? nlohmann::ordered_json(clockText(item.lastClock)) : nullptr;
    entry["complete"] = item.complete;
    entry["partial"] = item.partial;
    entry["damaged"] = item.damaged;
    entry["uncertainLinks"] = item.undecidedLinks();
    // The pieces that may follow it, nothing deciding: their ids.
    nlohmann::ordered_json next = nlohmann::ordered_json::array();
    for (uint32_t cluster : item.continuations)
      next.push_back(std::to_string(cluster));
    entry["continuations"] = next;
    nlohmann::ordered_json gaps;
    gaps["count"] = item.gaps;
    gaps["missingClusters"] = item.missingClusters;
    gaps["missingTime"] = clockText(item.missingTicks);
    entry["gaps"] = gaps;
    entry["evidence"] =
        item.named() ? evidenceJson(item.evidence) : nlohmann::ordered_json::array();
    nlohmann::ordered_json possible = nlohmann::ordered_json::array();
    for (int32_t record : item.possible)
      possible.push_back(list.records[record].name);
    entry["possibleRecords"] = possible;
    entry["time"] = item.named() ? nlohmann::ordered_json(timeText(item.info)) : nullptr;
    items.push_back(entry);
  }
  nlohmann::ordered_json whole;
  whole["search"] = searchJson(list);
  whole["items"] = items;
  printf("%s\n", whole.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}

void printList(const RecoveryList& list) {
  if (list.items.empty()) {
    // Nothing found is said only of a search that read everything it looked at.
    if (list.end == SearchFinished && list.unreadable == 0) {
      printf("No deleted or lost recordings found.\n");
    } else {
      printf("No recordings found in what could be read.\n");
    }
  } else {
    printf("%s", recoveryTable(list, "\n").c_str());
  }
  printf("%u clusters looked at, %u of them start with a pack header", list.searched,
         list.candidates);
  if (list.holes > 0) printf(", %u are holes of the image", list.holes);
  if (list.unreadable > 0) printf(", %u could not be read", list.unreadable);
  printf("; %u lost chain%s", list.lostChains, list.lostChains == 1 ? "" : "s");
  if (list.fatSectorsUnreadable > 0)
    printf("; %u sectors of FAT 1 could not be read", list.fatSectorsUnreadable);
  printf(".\n");
}

const TargetDialogsView gTargets = {[](const SaveFileRequest&, char*, size_t) { return -1; },
                                    browseAnswer, notEnoughSpaceAnswer};

int write(const RecoveryList& list, const std::vector<size_t>& chosen) {
  if (chosen.empty()) {
    printf("Nothing to write.\n");
    return everythingRead(list) ? 0 : StatusDamaged;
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
  uint32_t incomplete = 0;
  for (size_t index : chosen)
    incomplete += list.items[index].complete ? 0 : 1;
  if (incomplete > 0)
    printf("%u of them incomplete: not all of the recording was found\n", incomplete);
  if (status == 0 && (incomplete > 0 || !everythingRead(list))) status = StatusDamaged;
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
  // The search needs only the disk and FAT 1: a tree that cannot be shown stops nothing.
  if (scanRecorderDisk() != 0)
    fprintf(stderr, "ravelin: the tree could not be read; searching the disk all the same\n");
  RecoveryList list;
  RecoveryList saved;
  runConsoleRecovery(ScanText, gRescan, &list, &saved);
  if (list.end == SearchFailed) return 1;
  if (list.end == SearchAborted) {
    fprintf(stderr, "ravelin: the search was stopped\n");
    return 1;
  }
  warnUnreadParts(list);
  std::vector<size_t> chosen;
  for (const std::string& id : gIds) {
    int index = findRecoveredId(list, id);
    if (index < 0) {
      fprintf(stderr, "ravelin: no recording %s in the list\n", id.c_str());
      return 2;
    }
    // The id the user took from the saved list must still be that recording.
    int before = findRecoveredId(saved, id);
    if (before >= 0 && !sameRecording(saved.items[before], list.items[index])) {
      fprintf(stderr,
              "ravelin: recording %s is not what the saved list had under that id: list "
              "again and choose again\n",
              id.c_str());
      return 2;
    }
    chosen.push_back(static_cast<size_t>(index));
  }
  if (gIds.empty()) {
    for (size_t i = 0; i < list.items.size(); ++i)
      chosen.push_back(i);
  }
  int status = 0;
  if (gTo.empty()) {
    if (gJson) {
      printJson(list);
    } else {
      printList(list);
    }
    status = everythingRead(list) ? 0 : StatusDamaged;
  } else {
    status = write(list, chosen);
  }
  return list.end == SearchDiskStopped ? 1 : status;
}

RegisterCommand gRecover({"recover",
                          "List the deleted and lost recordings that can be got back, or write "
                          "them into a folder",
                          setup, run});

}  // namespace
