#include "recover/recovery.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>

#include "base/memory.h"
#include "base/text.h"
#include "catalogue/directory_scan.h"
#include "catalogue/item_text.h"
#include "catalogue/recording_db.h"
#include "copy/copy_commands.h"
#include "copy/existing_files.h"
#include "disk/byte_order.h"
#include "disk/recorder_disk.h"
#include "recover/candidates.h"
#include "recover/clock_chains.h"
#include "recover/lost_chains.h"
#include "recover/mpeg_pack.h"
#include "settings/settings.h"

namespace {

// The longest jump of the clock from one pack to the next within a stream.
constexpr uint64_t MaxPackJump = ClockRate;

uint64_t clusterOffset(uint32_t cluster) {
  return (uint64_t{recorderDisk.fs1DataStart} + uint64_t{cluster - 1} * LargeClusterSectors) *
         SectorSize;
}

// The bytes of the cluster that continue the stream whose first pack there has the
// clock first: the packs one after the other while each is a pack header whose clock
// goes on from the one before. A recording's last cluster is filled only in part; what
// lies behind its stream belongs to no recording of this one. lastClock receives the
// clock of the last of those packs. The whole cluster when it cannot be read.
uint32_t streamBytes(uint32_t cluster, uint64_t first, uint64_t* lastClock) {
  *lastClock = first;
  auto* bytes = static_cast<uint8_t*>(allocPages(LargeClusterSize));
  if (!bytes) return LargeClusterSize;
  uint32_t length = LargeClusterSize;
  if (readDiskQuietly(clusterOffset(cluster), bytes, LargeClusterSize) == 0) {
    length = 0;
    uint64_t previous = first;
    for (uint32_t at = 0; at < LargeClusterSize; at += PackSize) {
      PackHeader header;
      if (!readPackHeader(bytes + at, PackSize, &header) || header.scr < previous ||
          header.scr - previous > MaxPackJump) {
        break;
      }
      previous = header.scr;
      length = at + PackSize;
    }
    *lastClock = previous;
  }
  freePages(bytes);
  return length;
}

// What a chain of clusters holds as a stream: its bytes, its first and last clocks.
struct Stream {
  uint64_t bytes = 0;
  uint64_t firstClock = 0;
  uint64_t lastClock = 0;
};

Stream streamOf(const std::vector<Candidate>& candidates, const std::vector<uint32_t>& members) {
  Stream stream;
  const Candidate& head = candidates[members.front()];
  const Candidate& tail = candidates[members.back()];
  stream.firstClock = head.firstClock();
  uint64_t whole = uint64_t{members.size() - 1} * LargeClusterSize;
  if (tail.hasLastClock()) {
    stream.bytes = whole + LargeClusterSize;
    stream.lastClock = tail.lastClock();
  } else {
    stream.bytes = whole + streamBytes(tail.cluster, tail.firstClock(), &stream.lastClock);
  }
  return stream;
}

bool equalNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (tolower(static_cast<unsigned char>(*a)) != tolower(static_cast<unsigned char>(*b)))
      return false;
  }
  return *a == *b;
}

bool isRecordingExtension(const char* extension) {
  static const char* const Streams[] = {"str", "vro", "vob", "mpg", "mpeg"};
  for (const char* stream : Streams) {
    if (equalNoCase(extension, stream)) return true;
  }
  return false;
}

bool isHexDigit(char c) {
  return isxdigit(static_cast<unsigned char>(c)) != 0;
}

// A deleted record that may name a carved recording.
struct Deleted {
  const DeletedRecord* record;
  char name[NodeNameSize];  // its stored name, the lost first character guessed
  char extension[16];
  uint64_t size;
  uint32_t clusters;
  bool taken = false;
};

// The record's name less its first unit, that unit guessed: the part number that
// begins a recording's name (0000 to 00FF) has a leading 0; where nothing tells, '_'.
void guessName(const DeletedRecord& record, char* name, char* extension) {
  uint8_t bytes[128];
  memcpy(bytes, record.bytes, sizeof bytes);
  bytes[0] = 0;
  bytes[1] = '_';
  splitRecordName(bytes, name, extension);
  if (isHexDigit(name[1]) && isHexDigit(name[2]) && isHexDigit(name[3])) name[0] = '0';
}

// The database entry of a deleted part: its file name, or the name less its first
// character where the guess is wrong. -1 for none.
int databaseEntry(const char* name) {
  int index = findRecordingEntry(name);
  if (index >= 0 || !recordingTable.entries || settings.nameVariant == 1) return index;
  for (uint32_t i = 0; i < recordingTable.count; ++i) {
    const char* stored = recordingTable.entries[i].fileName;
    if (stored[0] != 0 && strcmp(stored + 1, name + 1) == 0) return static_cast<int>(i);
  }
  return -1;
}

// Name and date of a carved recording from its deleted record, as the tree would name
// the file: a root file by the tree's rules for recordings (the database's informative
// name where it still lists the part), any other by its stored name.
void nameFromRecord(const Deleted& deleted, RecoveredItem* item) {
  const uint8_t* record = deleted.record->bytes;
  NodeInfo& info = item->info;
  info.second = record[96];
  info.minute = record[97];
  info.hour = record[98];
  info.day = record[100];
  info.month = record[101];
  info.year = readLe16(record + 102);
  copyText(item->name, sizeof item->name, deleted.name);
  if (deleted.record->rootFile) {
    recoveredFileName(item->name, deleted.extension, databaseEntry(deleted.name), &info);
  } else if (deleted.extension[0]) {
    appendText(item->name, sizeof item->name, ".");
    appendText(item->name, sizeof item->name, deleted.extension);
  }
  item->named = true;
  item->recordSize = deleted.size;
}

// A chain of candidates, as a few bytes: its first candidate, its length and its links
// settled by the disk.
struct Chain {
  uint32_t head = 0;
  uint32_t length = 0;
  uint32_t uncertain = 0;
};

std::vector<Chain> chainsOf(const ClockLinks& links) {
  std::vector<Chain> chains;
  chains.reserve(links.heads.size());
  for (uint32_t head : links.heads) {
    Chain chain{head, 0, 0};
    for (uint32_t member = head; member != NoLink; member = links.next[member]) {
      chain.length += 1;
      if (links.next[member] != NoLink && links.uncertain[member]) chain.uncertain += 1;
    }
    chains.push_back(chain);
  }
  return chains;
}

RecoveredItem carvedItem(const std::vector<Candidate>& candidates, const ClockLinks& links,
                         const Chain& chain) {
  RecoveredItem item;
  item.kind = RecoveredDeleted;
  std::vector<uint32_t> members = chainMembers(links, chain.head);
  for (uint32_t member : members)
    item.clusters.push_back(candidates[member].cluster);
  Stream stream = streamOf(candidates, members);
  item.info.size = stream.bytes;
  item.hasClock = true;
  item.firstClock = stream.firstClock;
  item.lastClock = stream.lastClock;
  item.uncertainLinks = chain.uncertain;
  item.complete = true;
  formatText(item.name, sizeof item.name, "cluster-%07u.vro", item.clusters.front());
  return item;
}

// The deleted records that may name a recording: files of a recording's extension.
std::vector<Deleted> recordingRecords() {
  std::vector<Deleted> records;
  for (const DeletedRecord& record : deletedRecords()) {
    Deleted deleted{&record, {}, {}, readLe64(record.bytes + 104), 0};
    guessName(record, deleted.name, deleted.extension);
    if (deleted.size == 0 || !isRecordingExtension(deleted.extension)) continue;
    uint64_t clusters = largeClustersOf(deleted.size);
    if (clusters > UINT32_MAX) continue;
    deleted.clusters = static_cast<uint32_t>(clusters);
    records.push_back(deleted);
  }
  return records;
}

// The carved recordings, named by the deleted records that agree with them: a record
// whose size takes as many clusters as a chain has names the first such chain (in the
// order of the disk) and cuts it to its size; a record left over names the longest
// chain shorter than it (the first on the disk of equal ones), which is then
// incomplete. The named ones come first, in the records' order; then every other chain
// of more than one cluster: a lone pack header is no recording.
void carveRecordings(const std::vector<Candidate>& candidates, std::vector<RecoveredItem>* items) {
  ClockLinks links = linkByClock(candidates);
  std::vector<Chain> chains = chainsOf(links);
  // The chains not yet named, by their length, each list in the order of the disk.
  std::map<uint32_t, std::deque<size_t>> byLength;
  for (size_t i = 0; i < chains.size(); ++i)
    byLength[chains[i].length].push_back(i);
  std::vector<bool> used(chains.size(), false);
  auto give = [&](Deleted& deleted, std::map<uint32_t, std::deque<size_t>>::iterator found,
                  bool whole) {
    size_t index = found->second.front();
    found->second.pop_front();
    if (found->second.empty()) byLength.erase(found);
    RecoveredItem item = carvedItem(candidates, links, chains[index]);
    nameFromRecord(deleted, &item);
    item.complete = whole;
    uint64_t bytes = item.info.size;
    if (whole) item.info.size = std::min(bytes, deleted.size);
    items->push_back(std::move(item));
    used[index] = true;
    deleted.taken = true;
  };
  std::vector<Deleted> records = recordingRecords();
  for (Deleted& deleted : records) {
    auto found = byLength.find(deleted.clusters);
    if (found != byLength.end()) give(deleted, found, true);
  }
  for (Deleted& deleted : records) {
    if (deleted.taken) continue;
    auto shorter = byLength.lower_bound(deleted.clusters);
    if (shorter != byLength.begin()) give(deleted, std::prev(shorter), false);
  }
  for (size_t i = 0; i < chains.size(); ++i) {
    if (!used[i] && chains[i].length > 1)
      items->push_back(carvedItem(candidates, links, chains[i]));
  }
}

RecoveredItem lostItem(std::vector<uint32_t> clusters) {
  RecoveredItem item;
  item.kind = RecoveredLost;
  item.complete = true;
  item.info.size = uint64_t{clusters.size()} * LargeClusterSize;
  uint8_t first[PackSize];
  PackHeader header;
  bool stream = readDiskQuietly(clusterOffset(clusters.front()), first, PackSize) == 0 &&
                readPackHeader(first, PackSize, &header);
  if (stream) {
    item.hasClock = true;
    item.firstClock = header.scr;
    uint64_t lastFirst = header.scr;
    uint8_t last[PackSize];
    if (clusters.size() > 1 &&
        readDiskQuietly(clusterOffset(clusters.back()), last, PackSize) == 0 &&
        readPackHeader(last, PackSize, &header)) {
      lastFirst = header.scr;
    }
    streamBytes(clusters.back(), lastFirst, &item.lastClock);
  }
  formatText(item.name, sizeof item.name, "lost-%07u.%s", clusters.front(), stream ? "vro" : "bin");
  item.clusters = std::move(clusters);
  return item;
}

}  // namespace

void findRecoveries(const char* progressText, RecoveryList* list) {
  *list = RecoveryList{};
  CandidateScan scan;
  scanCandidates(progressText, &scan);
  list->freeClusters = scan.freeClusters;
  list->candidates = static_cast<uint32_t>(scan.candidates.size());
  list->unreadable = scan.unreadable;
  list->bytesRead = scan.bytesRead;
  list->aborted = scan.aborted;
  if (scan.aborted) return;

  carveRecordings(scan.candidates, &list->items);
  for (std::vector<uint32_t>& clusters : findLostChains())
    list->items.push_back(lostItem(std::move(clusters)));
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
  for (const RecoveredItem& item : list.items)
    width = std::max(width, charCount(item.name));
  std::string text;
  char line[1024];
  snprintf(line, sizeof line, "%3s  %-*s  %17s  %17s  %8s  %-17s  %-5s  %9s  %-7s  %s", "ID",
           static_cast<int>(width), "NAME", "FOUND", "RECORD", "CLUSTERS", "STREAM", "WHOLE",
           "UNCERTAIN", "KIND", "DATE");
  text += line;
  text += lineEnd;
  for (size_t i = 0; i < list.items.size(); ++i) {
    const RecoveredItem& item = list.items[i];
    std::string stream = item.hasClock
                             ? clockText(item.firstClock) + "-" + clockText(item.lastClock)
                             : std::string("-");
    // Names count in characters, not bytes, so the columns line up.
    std::string name = item.name;
    name.append(width - charCount(item.name), ' ');
    // Without a record there is no date: the copy keeps the time it is written.
    char date[32] = "undated";
    if (item.named) {
      snprintf(date, sizeof date, "%04u-%02u-%02u %02u:%02u", item.info.year, item.info.month,
               item.info.day, item.info.hour, item.info.minute);
    }
    snprintf(line, sizeof line, "%3zu  %s  %17s  %17s  %8zu  %-17s  %-5s  %9u  %-7s  %s", i + 1,
             name.c_str(), groupedFigure(item.info.size).c_str(),
             item.named ? groupedFigure(item.recordSize).c_str() : "-", item.clusters.size(),
             stream.c_str(), item.complete ? "yes" : "no", item.uncertainLinks,
             item.kind == RecoveredLost ? "lost" : "deleted", date);
    text += line;
    text += lineEnd;
  }
  return text;
}

std::vector<ListedFile> recoveredFiles(const RecoveryList& list,
                                       const std::vector<size_t>& chosen) {
  std::vector<ListedFile> files;
  for (size_t index : chosen) {
    const RecoveredItem& item = list.items[index];
    ListedFile file;
    memset(&file.node, 0, sizeof file.node);
    copyText(file.node.name, sizeof file.node.name, item.name);
    file.node.info = item.info;
    file.node.info.kind = KindFile;
    file.node.entryIndex = 0xFFFF;
    file.clusters = item.clusters;
    files.push_back(std::move(file));
  }
  return files;
}

int copyRecovered(const RecoveryList& list, const std::vector<size_t>& chosen, const char* title) {
  std::vector<ListedFile> files = recoveredFiles(list, chosen);
  // A file that exists is never replaced: the copy takes the next numbered name.
  resetExistingMode();
  existingMode = ModeRenameAuto;
  return copyListedFiles(files, title);
}
