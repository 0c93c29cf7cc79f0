#include "recover/recovery.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/memory.h"
#include "base/progress.h"
#include "base/text.h"
#include "catalogue/item_text.h"
#include "copy/copy_commands.h"
#include "copy/existing_files.h"
#include "disk/fat.h"
#include "disk/recorder_disk.h"
#include "disk/rescue_read.h"
#include "recover/candidates.h"
#include "recover/clock_chains.h"
#include "recover/evidence.h"
#include "recover/item_packs.h"
#include "recover/lost_chains.h"
#include "recover/mpeg_pack.h"
#include "recover/record_joins.h"
#include "recover/recovery_disk.h"

namespace {

void addCluster(RecoveredItem& item, uint32_t cluster) {
  if (!item.runs.empty() && item.runs.back().first + item.runs.back().count == cluster) {
    item.runs.back().count += 1;
  } else {
    item.runs.push_back({cluster, 1});
  }
  item.clusterCount += 1;
}

// The heads that may follow the tail of a candidate left without a link, as their
// clusters.
std::vector<uint32_t> continuationsOf(const CandidateList& candidates, const ClockLinks& links,
                                      uint32_t tail) {
  std::vector<uint32_t> clusters;
  auto it = std::lower_bound(links.possible.begin(), links.possible.end(), tail,
                             [](const Continuation& c, uint32_t value) { return c.tail < value; });
  for (; it != links.possible.end() && it->tail == tail; ++it)
    clusters.push_back(candidates.cluster(it->head));
  std::sort(clusters.begin(), clusters.end());
  return clusters;
}

// The piece that starts at candidate start: at its head (fromTail false) or at the tail
// of a cluster its stream splits. Follows the links to a cluster whose head ends inside
// it, or that nothing follows (end receives it; NoLink for the former). visited marks the
// candidates it passes.
RecoveredItem pieceFrom(const CandidateList& candidates, const ClockLinks& links, uint32_t start,
                        bool fromTail, std::vector<bool>& visited, uint32_t* end) {
  RecoveredItem item;
  item.kind = RecoveredDeleted;
  const Candidate first = candidates[start];
  item.firstCluster = first.cluster;
  item.startPack = fromTail ? first.tailStart : 0;
  item.startsAsRecording = !fromTail && first.startsStream;
  item.hasClock = true;
  item.firstClock = fromTail ? first.tailFirst : first.headFirst;
  addCluster(item, first.cluster);
  uint32_t current = start;
  Candidate at = first;
  bool inTail = fromTail || first.whole();
  if (!fromTail) visited[start] = true;
  *end = NoLink;
  while (true) {
    item.damaged = item.damaged || at.damaged;
    if (!inTail) {
      // The stream ends inside this cluster, where its head does.
      item.endFill = uint32_t{at.headPacks} * PackSize;
      item.lastClock = at.headLast;
      break;
    }
    uint32_t next = links.next[current];
    if (next == NoLink || (next == start && !fromTail)) {
      item.endFill = LargeClusterSize;
      item.lastClock = at.tailLast;
      if (next == NoLink) {
        item.continuations = continuationsOf(candidates, links, current);
        *end = current;
      }
      break;
    }
    if (const LinkGap* gap = gapAfter(links, current)) {
      item.gaps += 1;
      item.missingClusters += gap->clusters;
      item.missingTicks += gap->ticks;
    }
    current = next;
    visited[current] = true;
    at = candidates[current];
    addCluster(item, at.cluster);
    inTail = at.whole();
  }
  item.streamBytes = uint64_t{item.clusterCount - 1} * LargeClusterSize -
                     uint64_t{item.startPack} * PackSize + item.endFill;
  return item;
}

// The pieces of the linked candidates, joined where the records decide, as items by their
// first cluster and pack.
void carvePieces(const CandidateList& candidates, const ClockLinks& links,
                 const std::vector<RecordShape>& records, std::vector<RecoveredItem>* items) {
  std::vector<bool> visited(candidates.size(), false);
  std::vector<Piece> pieces;
  auto add = [&](uint32_t start, bool fromTail, bool circle) {
    Piece piece;
    piece.item = pieceFrom(candidates, links, start, fromTail, visited, &piece.tail);
    piece.head = fromTail || circle ? NoLink : start;
    const Candidate candidate = candidates[start];
    // A lone pack header is no recording: a piece of one cluster needs a run of packs.
    uint32_t packs = fromTail ? candidate.tailPacks() : candidate.headPacks;
    if (circle) piece.item.uncertainLinks += 1;
    if (circle || piece.item.clusterCount > 1 || packs > 1) pieces.push_back(std::move(piece));
  };
  for (uint32_t c = 0; c < candidates.size(); ++c) {
    const Candidate candidate = candidates[c];
    if (!links.taken[c]) add(c, false, false);
    if (candidate.hasTail() && !candidate.whole()) add(c, true, false);
  }
  // Whole clusters whose links close a circle: no head starts them. Each circle once,
  // from its first cluster in the order of the clocks, the link back to it cut.
  for (uint32_t c = 0; c < candidates.size(); ++c) {
    if (!visited[c] && links.taken[c] && candidates[c].whole()) add(c, false, true);
  }
  joinByRecords(records, links, &pieces);
  for (Piece& piece : pieces)
    items->push_back(std::move(piece.item));
  std::sort(items->begin(), items->end(), [](const RecoveredItem& a, const RecoveredItem& b) {
    return a.firstCluster != b.firstCluster ? a.firstCluster < b.firstCluster
                                            : a.startPack < b.startPack;
  });
}

// A lost chain as an item of its clusters, not yet read; last receives its last cluster.
RecoveredItem chainItem(const LostChain& chain, uint32_t* last) {
  RecoveredItem item;
  item.kind = RecoveredLost;
  item.firstCluster = chain.head;
  uint32_t cluster = chain.head;
  for (uint32_t i = 0; i < chain.length; ++i) {
    addCluster(item, cluster);
    *last = cluster;
    cluster = fatEntry(recorderDisk.fat1, cluster);
  }
  item.streamBytes = uint64_t{chain.length} * LargeClusterSize;
  item.endFill = LargeClusterSize;
  return item;
}

// Reads the chain's first pack (a hole costs none) into bytes; true when it is a pack,
// its header in header.
bool readChainStart(const LostChain& chain, uint8_t* bytes, ImageData* data, DeadRun* dead,
                    RecoveryList* list, RecoveredItem* item, PackHeader* header) {
  uint64_t offset = fs1ClusterOffset(chain.head);
  if (data->hole(offset, PackSize)) return false;
  int result = readSectorsQuietly(offset, bytes, PackSize);
  list->bytesRead += PackSize;
  if (result != 0) {
    list->unreadable += 1;
    item->damaged = true;
    result < 0 ? dead->dead() : dead->readable();
    return false;
  }
  dead->readable();
  return readPack(bytes, header, nullptr);
}

// Reads the chain's last cluster whole to find where its stream ends: the head of that
// cluster.
void readChainEnd(const LostChain& chain, uint32_t last, uint8_t* bytes, RecoveryList* list,
                  RecoveredItem* item) {
  int result = readSectorsQuietly(fs1ClusterOffset(last), bytes, LargeClusterSize);
  list->bytesRead += LargeClusterSize;
  Candidate tail;
  if (result != 0) {
    list->unreadable += 1;
    item->damaged = true;
  } else if (profileCluster(last, bytes, &tail)) {
    item->endFill = tail.whole() ? LargeClusterSize : uint32_t{tail.headPacks} * PackSize;
    item->lastClock = tail.whole() ? tail.tailLast : tail.headLast;
    item->streamBytes = uint64_t{chain.length - 1} * LargeClusterSize + item->endFill;
  }
}

// The lost chains as items: the first pack of each read, and where its first is a pack,
// its last cluster read whole to find where its stream ends. A chain of one cluster
// without a pack is no item. With read false (a search that did not end) nothing is
// read: the chains are listed as their clusters.
void lostItems(const LostChains& lost, const char* progressText, bool read, RecoveryList* list) {
  auto* bytes = static_cast<uint8_t*>(allocPages(LargeClusterSize));
  if (!bytes) return;
  // A disk that stops answering ends the reads but not the dialog: it is closed below.
  const bool opened = read;
  if (opened) openSingleProgress(static_cast<uint32_t>(lost.chains.size()), progressText);
  DeadRun dead;
  ImageData data;
  for (const LostChain& chain : lost.chains) {
    if (read && (dead.stopped || singleStepDone() < 0)) {
      if (!dead.stopped) list->end = SearchAborted;
      read = false;
    }
    uint32_t last = chain.head;
    RecoveredItem item = chainItem(chain, &last);
    if (!read) {
      item.partial = true;
      if (chain.length > 1) list->items.push_back(std::move(item));
      continue;
    }
    PackHeader header;
    if (readChainStart(chain, bytes, &data, &dead, list, &item, &header)) {
      item.hasClock = true;
      item.startsAsRecording = header.scr <= MaxStartClock;
      item.firstClock = header.scr;
      item.lastClock = header.scr;
      readChainEnd(chain, last, bytes, list, &item);
    } else if (chain.length == 1 && !item.damaged) {
      continue;
    }
    list->items.push_back(std::move(item));
  }
  if (opened) {
    if (read && list->end == SearchFinished && !dead.stopped) markFileFinished();
    closeSingleProgress();
  }
  if (dead.stopped && list->end == SearchFinished) list->end = SearchDiskStopped;
  freePages(bytes);
}

}  // namespace

void findRecoveries(const char* progressText, RecoveryList* list, const RecoveryRecords* walked) {
  *list = RecoveryList{};
  // Records walked before: the disk is only opened again where a read since closed it.
  RecoveryRecords own;
  if ((walked ? loadRecoveryTables(&own, progressText) : prepareRecoveryDisk(&own, progressText)) !=
      0) {
    list->end = SearchFailed;
    return;
  }
  const RecoveryRecords& records = walked ? *walked : own;
  list->fatSectorsUnreadable = records.fatSectorsUnreadable;
  list->directorySectorsUnreadable = records.directorySectorsUnreadable;
  const RecorderDisk& disk = recorderDisk;
  uint32_t limit = std::min(disk.fs1ClusterCount, disk.fat1.count);
  SearchSet set;
  set.clusters.assign(limit, false);
  for (uint32_t cluster = 2; cluster < limit; ++cluster)
    set.clusters[cluster] = fatEntry(disk.fat1, cluster) == FatFree;

  LostChains lost =
      findLostChains(records.firstClusters, records.directoryClusters, progressText, &set);
  list->lostChains = static_cast<uint32_t>(lost.chains.size());
  list->carvedClusters = lost.carvedClusters;
  list->end = lost.end;

  CandidateScan scan;
  if (list->end == SearchFinished) {
    scanCandidates(set, progressText, &scan);
    list->searched = scan.searched;
    list->holes = scan.holes;
    list->candidates = static_cast<uint32_t>(scan.candidates.size());
    list->unreadable = scan.unreadable;
    list->bytesRead = scan.bytesRead;
    list->end = scan.end;
  }
  set.clusters = std::vector<bool>();

  // What was read is linked and listed even when the search did not end.
  ClockLinks links =
      linkCandidates(scan.candidates, list->end == SearchFinished ? progressText : nullptr);
  if (links.end == SearchAborted) list->end = SearchAborted;
  carvePieces(scan.candidates, links, deletedRecordShapes(records.deleted), &list->items);
  scan.candidates = CandidateList();
  lostItems(lost, progressText, list->end == SearchFinished, list);
  if (list->end != SearchFinished) {
    for (RecoveredItem& item : list->items)
      item.partial = true;
  }
  nameRecoveries(records.deleted, records.unlisted, list);
}

SavedSearch runRecoverySearch(const char* progressText, bool again, RecoveryList* list,
                              RecoveryList* saved, void (*searchingAgain)(SavedSearch why)) {
  // The key needs the disk, FAT 1 and the directories, which a new search then uses as
  // they were read here.
  RecoveryRecords records;
  if (prepareRecoveryDisk(&records, progressText) != 0) {
    // Told, or stopped by the user: nothing to search.
    *list = RecoveryList{};
    list->end = SearchFailed;
    return SavedSearchNone;
  }
  SearchKey key;
  bool known = searchKey(records, &key) == 0;
  SavedSearch state = SavedSearchNone;
  if (known) {
    RecoveryList before;
    state = loadSavedSearch(key, &before);
    bool readWhole =
        state != SavedSearchNone && state != SavedSearchDamaged && state != SavedSearchOtherVersion;
    // One that found nothing would be searched again whatever it was made on.
    if (readWhole && before.items.empty()) state = SavedSearchEmpty;
    if (state == SavedSearchUsed && !again) {
      switch (checkItemPacks(before, progressText)) {
        case PacksRead:
          *list = std::move(before);
          return SavedSearchUsed;
        case PacksAborted:
          *list = RecoveryList{};
          list->end = SearchAborted;
          return SavedSearchUsed;
        case PacksDiffer:
          state = SavedSearchPacksChanged;
          break;
        case PacksDiskStopped:
          state = SavedSearchPacksUnread;
          break;
      }
    }
    if (again) state = SavedSearchNone;
    if (state != SavedSearchNone && searchingAgain) searchingAgain(state);
    if (saved && readWhole) *saved = std::move(before);
  }
  findRecoveries(progressText, list, &records);
  if (!known || list->end != SearchFinished) return state;
  // Saved with the figures of its packs; a search stopped while they are read is not.
  switch (hashItemPacks(list, progressText)) {
    case PacksRead:
      saveSearch(key, *list);
      break;
    case PacksAborted:
      list->end = SearchAborted;
      break;
    case PacksDiskStopped:
      list->end = SearchDiskStopped;
      break;
    case PacksDiffer:
      break;
  }
  return state;
}

std::string recoveredId(const RecoveredItem& item) {
  char text[32];
  if (item.startPack == 0) {
    snprintf(text, sizeof text, "%u", item.firstCluster);
  } else {
    snprintf(text, sizeof text, "%u.%u", item.firstCluster, unsigned{item.startPack});
  }
  return text;
}

int findRecoveredId(const RecoveryList& list, const std::string& id) {
  for (size_t i = 0; i < list.items.size(); ++i) {
    if (recoveredId(list.items[i]) == id) return static_cast<int>(i);
  }
  return -1;
}

std::string recoveredName(const RecoveredItem& item) {
  if (item.named()) return item.name;
  char text[64];
  const char* extension = item.hasClock ? "vro" : "bin";
  const char* kind = item.kind == RecoveredLost ? "lost" : "cluster";
  if (item.startPack == 0) {
    snprintf(text, sizeof text, "%s-%07u.%s", kind, item.firstCluster, extension);
  } else {
    snprintf(text, sizeof text, "%s-%07u-%03u.%s", kind, item.firstCluster,
             unsigned{item.startPack}, extension);
  }
  return text;
}

const char* recoveredKindName(RecoveredKind kind) {
  return kind == RecoveredLost ? "lost" : kind == RecoveredLive ? "live" : "deleted";
}

std::string clockText(uint64_t clock) {
  uint64_t seconds = clock / ClockRate;
  char text[32];
  snprintf(text, sizeof text, "%llu:%02u:%02u", static_cast<unsigned long long>(seconds / 3600),
           static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
  return text;
}

std::string recoveryTable(const RecoveryList& list, const char* lineEnd) {
  size_t width = 4;
  size_t idWidth = 2;
  for (const RecoveredItem& item : list.items) {
    width = std::max(width, charCount(recoveredName(item).c_str()));
    idWidth = std::max(idWidth, recoveredId(item).size());
  }
  std::string text;
  char line[1024];
  snprintf(line, sizeof line, "%-*s  %-*s  %17s  %17s  %8s  %-17s  %-5s  %4s  %9s  %-7s  %-16s  %s",
           static_cast<int>(idWidth), "ID", static_cast<int>(width), "NAME", "FOUND", "RECORD",
           "CLUSTERS", "STREAM", "WHOLE", "GAPS", "UNCERTAIN", "KIND", "DATE", "POSSIBLE NEXT");
  text += line;
  text += lineEnd;
  for (const RecoveredItem& item : list.items) {
    std::string stream = item.hasClock
                             ? clockText(item.firstClock) + "-" + clockText(item.lastClock)
                             : std::string("-");
    // Names count in characters, not bytes, so the columns line up.
    std::string name = recoveredName(item);
    name.append(width - charCount(name.c_str()), ' ');
    // Without a record there is no date: the copy keeps the time it is written.
    char date[32] = "undated";
    if (item.named()) {
      snprintf(date, sizeof date, "%04u-%02u-%02u %02u:%02u", item.info.year, item.info.month,
               item.info.day, item.info.hour, item.info.minute);
    }
    std::string record =
        item.named() ? groupedFigure(list.records[item.record].info.size) : std::string("-");
    // The pieces that may follow it, by their ids.
    std::string next;
    for (uint32_t cluster : item.continuations)
      next += (next.empty() ? "" : ",") + std::to_string(cluster);
    if (next.empty()) next = "-";
    snprintf(line, sizeof line, "%-*s  %s  %17s  %17s  %8u  %-17s  %-5s  %4u  %9u  %-7s  %-16s  %s",
             static_cast<int>(idWidth), recoveredId(item).c_str(), name.c_str(),
             groupedFigure(item.info.size).c_str(), record.c_str(), item.clusterCount,
             stream.c_str(), item.complete ? "yes" : "no", item.gaps, item.undecidedLinks(),
             recoveredKindName(item.kind), date, next.c_str());
    text += line;
    text += lineEnd;
  }
  return text;
}

std::vector<uint32_t> itemClusters(const RecoveredItem& item) {
  std::vector<uint32_t> clusters;
  clusters.reserve(item.clusterCount);
  for (const ClusterRun& run : item.runs) {
    for (uint32_t i = 0; i < run.count; ++i)
      clusters.push_back(run.first + i);
  }
  return clusters;
}

std::vector<ListedFile> recoveredFiles(const RecoveryList& list,
                                       const std::vector<size_t>& chosen) {
  std::vector<ListedFile> files;
  for (size_t index : chosen) {
    const RecoveredItem& item = list.items[index];
    ListedFile file;
    memset(&file.node, 0, sizeof file.node);
    copyText(file.node.name, sizeof file.node.name, recoveredName(item).c_str());
    file.node.info = item.info;
    file.node.info.kind = KindFile;
    file.node.entryIndex = 0xFFFF;
    file.clusters = itemClusters(item);
    file.firstOffset = uint32_t{item.startPack} * PackSize;
    files.push_back(std::move(file));
  }
  return files;
}

int copyRecovered(const RecoveryList& list, const std::vector<size_t>& chosen, const char* title) {
  std::vector<ListedFile> files = recoveredFiles(list, chosen);
  // A file that exists is never replaced: the copy takes the next numbered name. The
  // sticky mode is this copy's only.
  resetExistingMode();
  existingMode = ModeRenameAuto;
  int result = copyListedFiles(files, title);
  resetExistingMode();
  return result;
}
