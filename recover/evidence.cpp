#include "recover/evidence.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_map>

#include "base/text.h"
#include "catalogue/item_text.h"
#include "catalogue/recording_db.h"
#include "disk/directory_record.h"
#include "disk/recorder_disk.h"
#include "recover/mpeg_pack.h"
#include "settings/settings.h"

namespace {

// The records one item may pair with, kept for the assignment at most.
constexpr size_t MaxPairsPerRecord = 64;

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

// The database entry of a deleted part with its size: by its file name, or by the name
// less its first character where the guess is wrong. -1 for none.
int databaseEntry(const char* name, uint64_t size) {
  if (!recordingTable.entries) return -1;
  int index = findRecordingEntry(name);
  if (index >= 0) return recordingTable.entries[index].size == size ? index : -1;
  if (settings.nameVariant == 1) return -1;
  for (uint32_t i = 0; i < recordingTable.count; ++i) {
    const RecordingEntry& entry = recordingTable.entries[i];
    if (entry.fileName[0] != 0 && entry.size == size && strcmp(entry.fileName + 1, name + 1) == 0)
      return static_cast<int>(i);
  }
  return -1;
}

// A record's facts for the evidence.
struct Facts {
  uint32_t clusters = 0;
  uint32_t fill = 0;
  uint32_t firstCluster = 0;  // of a live record; 0 for a deleted one
  bool stream = true;         // of a recording's extension
};

uint32_t fillOf(uint64_t size) {
  uint64_t last = size - (largeClustersOf(size) - 1) * LargeClusterSize;
  return static_cast<uint32_t>((last + PackSize - 1) / PackSize * PackSize);
}

// A deleted record of a recording: its name as guessed, its size and what it asks of its
// recording.
struct DeletedRecording {
  char name[NodeNameSize];
  char extension[16];
  uint64_t size = 0;
  RecordShape shape;
};

// False when the record is of no recording (no size, another extension, too large).
bool deletedRecording(const DeletedRecord& record, DeletedRecording* out) {
  guessName(record, out->name, out->extension);
  out->size = recordSize(record.bytes);
  uint64_t clusters = largeClustersOf(out->size);
  if (out->size == 0 || clusters > UINT32_MAX || !isRecordingExtension(out->extension))
    return false;
  out->shape = {static_cast<uint32_t>(clusters), fillOf(out->size)};
  return true;
}

// Name, date and part words of a record, as the tree would name the file: a root file
// by the tree's rules for recordings (the database's informative name where it lists
// the part), any other by its stored name.
RecoveryRecord recordOf(const DeletedRecord& deleted, const char* guessed, const char* extension,
                        uint64_t size, int entry) {
  RecoveryRecord record;
  memcpy(&record.info, recordInfo(deleted.bytes), sizeof record.info);
  record.info.size = size;
  char name[NodeNameSize];
  copyText(name, sizeof name, guessed);
  if (deleted.rootFile) {
    recoveredFileName(name, extension, entry, &record.info);
  } else if (extension[0]) {
    appendText(name, sizeof name, ".");
    appendText(name, sizeof name, extension);
  }
  record.name = name;
  if (entry >= 0) {
    record.inDatabase = true;
    record.duration = recordingTable.entries[entry].duration;
  }
  return record;
}

// The points of each piece of evidence that ties a record to an item.
// The clusters and the tail fill are the two checks of the record's size; neither tells
// more than the other.
constexpr int PointsClusters = 4;
constexpr int PointsTailFill = 4;
// Less than either check of the size: the duration fits a piece of another recording of
// as many clusters and the same rate as well, so it only decides between pairs that the
// size leaves tied.
constexpr int PointsDuration = 2;
// A live record's first cluster names its chain: with the clusters it needs to name
// (12 at least), a live record outweighs all that a deleted one can show (10).
constexpr int PointsFirstCluster = 8;
static_assert(PointsDuration < PointsClusters && PointsDuration < PointsTailFill);
static_assert(PointsFirstCluster + PointsClusters >
              PointsClusters + PointsTailFill + PointsDuration);
// MME.DB's duration is whole seconds as the recorder counted them, the span is the
// stream's clock: they may differ by 2 s and 2 % of the duration.
constexpr double DurationSlackSeconds = 2.0;
constexpr double DurationSlackShare = 0.02;

struct Score {
  int points = 0;
  uint8_t evidence = 0;
  bool enough = false;
};

bool durationFits(uint32_t seconds, const RecoveredItem& item) {
  double span = static_cast<double>(clockDelta(item.firstClock, item.lastClock)) / ClockRate;
  double tolerance = DurationSlackSeconds + seconds * DurationSlackShare;
  return span >= seconds - tolerance && span <= seconds + tolerance;
}

Score scoreOf(const RecoveryRecord& record, const Facts& facts, const RecoveredItem& item) {
  Score score;
  bool clusters = item.startPack == 0 && item.clusterCount + item.missingClusters == facts.clusters;
  bool fill = item.endFill == facts.fill;
  bool duration = record.duration > 0 && item.hasClock && durationFits(record.duration, item);
  bool contradicts = clusters && record.duration > 0 && item.hasClock && !duration;
  if (duration) score.evidence |= EvidenceDuration;
  if (record.inDatabase) score.evidence |= EvidenceDatabase;
  if (facts.firstCluster != 0) {
    // A live record names the chain that starts at its first cluster, of its clusters.
    bool first = item.startPack == 0 && item.firstCluster == facts.firstCluster;
    if (!first) return Score{};
    score.points += PointsFirstCluster;
    score.evidence |= EvidenceFirstCluster;
    if (clusters) score.points += PointsClusters, score.evidence |= EvidenceClusters;
    if (facts.stream && item.hasClock && fill)
      score.points += PointsTailFill, score.evidence |= EvidenceTailFill;
    if (duration) score.points += PointsDuration;
    score.enough = clusters;
    return score;
  }
  // A deleted record names only what starts as a recording starts.
  if (!item.startsAsRecording) return Score{};
  if (clusters) score.points += PointsClusters, score.evidence |= EvidenceClusters;
  if (fill) score.points += PointsTailFill, score.evidence |= EvidenceTailFill;
  if (duration) score.points += PointsDuration;
  score.enough = clusters && fill && !contradicts;
  return score;
}

struct Pair {
  uint32_t record;
  uint32_t item;
  Score score;
};

// The best score of each side and whether another pair reaches it.
struct Best {
  int points = -1;
  bool shared = false;
  void offer(int value) {
    if (value > points) {
      points = value;
      shared = false;
    } else if (value == points) {
      shared = true;
    }
  }
};

// Items or records by a number of theirs (clusters, tail fill, first cluster).
using Index = std::unordered_map<uint32_t, std::vector<uint32_t>>;

// The records and their facts, index for index: the deleted records of recordings, then
// the live ones that the tree does not show.
void collectRecords(const std::vector<DeletedRecord>& deleted,
                    const std::vector<DeletedRecord>& unlisted, RecoveryList* list,
                    std::vector<Facts>* facts) {
  list->records.clear();
  for (const DeletedRecord& record : deleted) {
    DeletedRecording recording;
    if (!deletedRecording(record, &recording)) continue;
    list->records.push_back(recordOf(record, recording.name, recording.extension, recording.size,
                                     databaseEntry(recording.name, recording.size)));
    facts->push_back({recording.shape.clusters, recording.shape.fill});
  }
  list->deletedRecords = static_cast<uint32_t>(list->records.size());
  for (const DeletedRecord& record : unlisted) {
    char name[NodeNameSize];
    char extension[16];
    splitRecordName(record.bytes, name, extension);
    uint64_t size = recordSize(record.bytes);
    uint64_t clusters = largeClustersOf(size);
    uint32_t first = recordFirstCluster(record.bytes);
    if (size == 0 || clusters > UINT32_MAX || first < 2) continue;
    list->records.push_back(recordOf(record, name, extension, size, findRecordingEntry(name)));
    list->records.back().live = true;
    facts->push_back(
        {static_cast<uint32_t>(clusters), fillOf(size), first, isRecordingExtension(extension)});
  }
}

// The pairs of a record and an item whose evidence is enough to name, looked up by the
// items' clusters found and missing (a deleted record) or by their first cluster (a
// live one), among the items that start at a cluster's start.
std::vector<Pair> candidatePairs(const RecoveryList& list, const std::vector<Facts>& facts) {
  Index byClusters;
  Index byFirst;
  for (uint32_t i = 0; i < list.items.size(); ++i) {
    const RecoveredItem& item = list.items[i];
    if (item.startPack != 0) continue;
    byClusters[item.clusterCount + item.missingClusters].push_back(i);
    byFirst[item.firstCluster].push_back(i);
  }
  std::vector<Pair> pairs;
  for (uint32_t r = 0; r < list.records.size(); ++r) {
    const Index& index = facts[r].firstCluster != 0 ? byFirst : byClusters;
    auto found = index.find(facts[r].firstCluster != 0 ? facts[r].firstCluster : facts[r].clusters);
    if (found == index.end()) continue;
    std::vector<Pair> mine;
    for (uint32_t i : found->second) {
      Score score = scoreOf(list.records[r], facts[r], list.items[i]);
      if (score.enough) mine.push_back({r, i, score});
    }
    // Of many, the best: a bound on the work a disk of equal recordings makes. The
    // pairs left out score no more than those kept, so no tie is hidden: the kept ones
    // tie as well.
    if (mine.size() > MaxPairsPerRecord) {
      std::stable_sort(mine.begin(), mine.end(), [](const Pair& a, const Pair& b) {
        return a.score.points > b.score.points;
      });
      mine.resize(MaxPairsPerRecord);
    }
    pairs.insert(pairs.end(), mine.begin(), mine.end());
  }
  return pairs;
}

// Gives each item the record that is its only best while it is the record's only best,
// over all pairs at once; the pairs made are taken out and the rest looked at again,
// until no pair is made.
void pairMutualBest(const std::vector<Pair>& pairs, RecoveryList* list) {
  std::vector<int32_t> recordOfItem(list->items.size(), -1);
  std::vector<bool> recordTaken(list->records.size(), false);
  for (bool paired = true; paired;) {
    paired = false;
    std::unordered_map<uint32_t, Best> bestOfRecord;
    std::unordered_map<uint32_t, Best> bestOfItem;
    for (const Pair& pair : pairs) {
      if (recordTaken[pair.record] || recordOfItem[pair.item] >= 0) continue;
      bestOfRecord[pair.record].offer(pair.score.points);
      bestOfItem[pair.item].offer(pair.score.points);
    }
    for (const Pair& pair : pairs) {
      if (recordTaken[pair.record] || recordOfItem[pair.item] >= 0) continue;
      const Best& forRecord = bestOfRecord[pair.record];
      const Best& forItem = bestOfItem[pair.item];
      if (forRecord.shared || forItem.shared || forRecord.points != pair.score.points ||
          forItem.points != pair.score.points) {
        continue;
      }
      recordOfItem[pair.item] = static_cast<int32_t>(pair.record);
      recordTaken[pair.record] = true;
      RecoveredItem& item = list->items[pair.item];
      item.record = static_cast<int32_t>(pair.record);
      item.evidence = pair.score.evidence;
      paired = true;
    }
  }
}

// A named item's name, date, whole and size, from its record.
void applyRecord(const RecoveryRecord& record, const Facts& facts, RecoveredItem* item) {
  bool durationKnown = record.duration > 0;
  // A live record's chain is its file: cut to the record's size, it is what the tree
  // copies, whatever the stream's end in its last cluster (an older recording's packs
  // may follow it there on the clock). A deleted record needs the fill as well.
  item->complete = (item->evidence & EvidenceClusters) &&
                   (record.live || (item->evidence & EvidenceTailFill)) &&
                   (!durationKnown || (item->evidence & EvidenceDuration)) && item->gaps == 0 &&
                   item->uncertainLinks == 0 && !item->damaged && !item->partial;
  uint64_t size = item->info.size;
  item->name = record.name;
  item->recordSize = record.info.size;
  if (record.live) item->kind = RecoveredLive;
  item->info = record.info;
  item->info.kind = KindFile;
  item->info.firstCluster = 0;
  // Whole: the record's size. A live record's chain is cut to it as the tree would copy
  // it, also where its stream seems to end sooner or later.
  uint64_t recordBytes = record.info.size;
  if (item->complete && record.live) {
    item->info.size = recordBytes;
    if (item->hasClock) item->endFill = facts.fill;
  } else {
    item->info.size = item->complete ? std::min(size, recordBytes) : size;
  }
}

// An unnamed item's possible records: those that its clusters or its tail fill fit, in
// the records' order.
void listPossibleRecords(const Index& recordsByClusters, const Index& recordsByFill,
                         RecoveredItem* item) {
  item->complete = false;
  item->name.clear();
  item->recordSize = 0;
  item->possible.clear();
  std::vector<uint32_t> fitting;
  auto add = [&](const Index& index, uint32_t key) {
    auto found = index.find(key);
    if (found == index.end()) return;
    for (size_t k = 0; k < found->second.size() && k < MaxPossibleRecords; ++k)
      fitting.push_back(found->second[k]);
  };
  if (item->startPack == 0) add(recordsByClusters, item->clusterCount + item->missingClusters);
  add(recordsByFill, item->endFill);
  std::sort(fitting.begin(), fitting.end());
  fitting.erase(std::unique(fitting.begin(), fitting.end()), fitting.end());
  for (uint32_t r : fitting) {
    if (item->possible.size() >= MaxPossibleRecords) break;
    item->possible.push_back(static_cast<int32_t>(r));
  }
}

}  // namespace

std::vector<RecordShape> deletedRecordShapes(const std::vector<DeletedRecord>& deleted) {
  std::vector<RecordShape> shapes;
  for (const DeletedRecord& record : deleted) {
    DeletedRecording recording;
    if (deletedRecording(record, &recording)) shapes.push_back(recording.shape);
  }
  return shapes;
}

void nameRecoveries(const std::vector<DeletedRecord>& deleted,
                    const std::vector<DeletedRecord>& unlisted, RecoveryList* list) {
  std::vector<Facts> facts;
  collectRecords(deleted, unlisted, list, &facts);
  pairMutualBest(candidatePairs(*list, facts), list);

  Index recordsByClusters;
  Index recordsByFill;
  for (uint32_t r = 0; r < facts.size(); ++r) {
    recordsByClusters[facts[r].clusters].push_back(r);
    recordsByFill[facts[r].fill].push_back(r);
  }
  for (RecoveredItem& item : list->items) {
    item.info = NodeInfo{};
    item.info.kind = KindFile;
    item.info.size = item.streamBytes;
    if (item.named()) {
      applyRecord(list->records[item.record], facts[item.record], &item);
    } else {
      listPossibleRecords(recordsByClusters, recordsByFill, &item);
    }
  }
}
