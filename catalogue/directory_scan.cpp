/*
 * Walks the recorder disk's directories and hands each entry shown to the catalogue with its
 * depth, also keeping deleted file records, first clusters and the space used. scanDisk finds the
 * disk and loads its tables before scanDirectories; rebuildTree runs scanDirectories again on the
 * tables already loaded. From there scanDirectory checks a cluster number, readDirectoryCluster
 * reads it and parseDirectoryCluster takes its records, calling scanDirectory for subfolders. The
 * level passed along is 1 and 0 for the root's two clusters, 2 or more below them. The series,
 * found in the root's first cluster, governs how all later records are read.
 */
#include "catalogue/directory_scan.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/boxes.h"
#include "base/main_view.h"
#include "base/memory.h"
#include "base/messages.h"
#include "base/text.h"
#include "base/trace.h"
#include "catalogue/node_store.h"
#include "catalogue/recording_db.h"
#include "catalogue/selection.h"
#include "catalogue/title_folders.h"
#include "catalogue/tree_control.h"
#include "disk/directory_record.h"
#include "disk/fat.h"
#include "settings/settings.h"

uint32_t usedUnits = 0;

namespace {

constexpr uint32_t RecordsPerCluster = LargeClusterSize / DirRecordSize;
// Means that the root's MEDIA folder has not been met in this scan.
constexpr uint32_t NoCluster = 0xFFFFFFFFu;
constexpr int MaxTopFolders = 4;
constexpr size_t ExtensionSize = 16;

// A folder of an RH200 root, held back until both root clusters are parsed; scanDirectories then
// adds its node and reads its directory.
struct TopFolder {
  uint32_t cluster;
  char name[NodeNameSize];
};

uint32_t gMediaCluster = NoCluster;
TopFolder gTopFolders[MaxTopFolders];
int gTopFolderCount = 0;
const PleaseWaitView* gPleaseWait = nullptr;

// The directory clusters read in this scan. Each is read once: a folder named by a
// second record (its own ancestor, or a folder seen elsewhere) is not read again, so a
// scan reads no more than the disk holds.
std::vector<bool> gReadDirectories;
std::vector<DeletedRecord> gDeleted;
std::vector<uint32_t> gRecordClusters;

// Set once this scan or rebuild has told the user that the disk is lost: nothing more
// is read, so the loss is told once, by the read that found it.
bool gLossTold = false;

// A read of a step that failed with the disk lost has told the user.
void noteLoss() {
  if (diskLost()) gLossTold = true;
}

// Compares big-endian two-byte units with ASCII: "ME" matches the bytes 00 4D 00 45.
bool startsWithUnits(const uint8_t* record, const char* ascii) {
  for (int i = 0; ascii[i]; ++i) {
    if (record[2 * i] != 0 || record[2 * i + 1] != static_cast<uint8_t>(ascii[i])) return false;
  }
  return true;
}

bool isZero(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i]) return false;
  }
  return true;
}

// The first record that begins with MEDI or JUKE decides; an empty record ends the search and
// leaves SeriesOther. This must run before any record is parsed, because the dot patterns, the
// name split and the depths depend on the series.
void detectSeries(const uint8_t* cluster) {
  recorderDisk.series = SeriesOther;
  for (uint32_t i = 0; i < RecordsPerCluster; ++i) {
    const uint8_t* record = cluster + i * DirRecordSize;
    if (startsWithUnits(record, "MEDI")) return;
    if (startsWithUnits(record, "JUKE")) {
      recorderDisk.series = SeriesRH200;
      return;
    }
    if (isZero(record, 8)) return;
  }
}

// result is written only on failure, so the caller must set it to 0 first.
void addSyntheticFolder(const char* text, int depth, int* result) {
  char name[NodeNameSize];
  copyText(name, sizeof name, text);
  NodeInfo info = folderInfo();
  if (addNode(name, nullptr, &info, depth) != 0) *result = -1;
}

enum NameResult { NameOk, NameIsMedia, NameFailed };

// Splits the record's name area into name and extension.
NameResult parseRecordName(uint8_t* record, bool root, char* name, char* extension) {
  bool folder = recordKind(record) == KindFolder;
  splitRecordName(record, name, extension);
  // Only the first such folder is taken; while gMediaCluster is set, a later MEDIA is handled as
  // an ordinary folder.
  if (gMediaCluster == NoCluster && root && folder && strcmp(name, "MEDIA") == 0 &&
      extension[0] == 0) {
    gMediaCluster = recordFirstCluster(record);
    return NameIsMedia;
  }
  if (folder && recordSize(record) != 0) {
    showError(messageText(MsgFolderWithSize));
    return NameFailed;
  }
  return NameOk;
}

void keepTopFolder(uint32_t cluster, const char* name) {
  TopFolder& folder = gTopFolders[gTopFolderCount];
  folder.cluster = cluster;
  copyText(folder.name, sizeof folder.name, name);
  if (gTopFolderCount + 1 < MaxTopFolders) {
    ++gTopFolderCount;
  } else {
    showError(messageText(MsgTooManyTopFolders));
  }
}

// Root entries get depth 2, under the synthetic MEDIA at depth 1, except the first record of a
// SeriesOther root, which stands beside it. Below the root, level 2 gives depth 1 and level 3
// gives depth 2.
int depthOf(int level, uint32_t position) {
  if (level <= 1) {
    if (recorderDisk.series == SeriesOther && level == 1 && position == 0) return 1;
    return 2;
  }
  return level - 1;
}

bool isReadDirectory(uint32_t cluster) {
  return cluster < gReadDirectories.size() && gReadDirectories[cluster];
}

int parseDirectoryCluster(uint8_t* cluster, int level) {
  // The root's two clusters (levels 1 and 0) hold the recordings.
  bool root = level <= 1;
  // RH200 fills the unit after the dot with 00 20, the other series with 00 00.
  const uint8_t dot[4] = {0, '.', 0,
                          static_cast<uint8_t>(recorderDisk.series == SeriesRH200 ? ' ' : 0)};
  const uint8_t dotDot[4] = {0, '.', 0, '.'};
  int dots = 0;
  for (uint32_t i = 0; i < RecordsPerCluster; ++i) {
    uint8_t* record = cluster + i * DirRecordSize;
    uint16_t kind = recordKind(record);
    // A record of kind 0 ends the directory; nothing behind it is looked at.
    if (kind == 0) return 0;
    if (kind != KindFile && kind != KindFolder) return showError(messageText(MsgUnknownRecordType));
    if (memcmp(record, dot, 4) == 0) {
      // A dot record counts only in its own place, first or second; elsewhere it is skipped
      // without counting.
      if (i == 0) ++dots;
      continue;
    }
    if (memcmp(record, dotDot, 4) == 0) {
      if (i == 1) ++dots;
      continue;
    }
    // Below the root, both dot records must have come before any other record, or the cluster is
    // not taken for a directory.
    if (level >= 2 && dots != 2) return showError(messageText(MsgDirectoryBroken));
    uint32_t firstCluster = recordFirstCluster(record);
    // Deleted records add neither to usedUnits nor to gRecordClusters, and deleted folders are
    // dropped altogether.
    if (recordIsDeleted(record)) {
      if (kind == KindFile) {
        gDeleted.emplace_back();
        memcpy(gDeleted.back().bytes, record, DirRecordSize);
        gDeleted.back().rootFile = root;
      }
      continue;
    }
    bool folder = kind == KindFolder;
    // Noted before the name is looked at, so that MEDIA and entries the tree hides are in the list
    // too.
    gRecordClusters.push_back(firstCluster);
    uint64_t size = recordSize(record);
    // A file's size is rounded up to whole clusters: 524,288 bytes make 1 unit, 524,289 make 2 and
    // an empty file 0.
    usedUnits +=
        folder ? 1 : static_cast<uint32_t>((size + LargeClusterSize - 1) / LargeClusterSize);

    char name[NodeNameSize];
    char extension[ExtensionSize];
    NameResult named = parseRecordName(record, root, name, extension);
    if (named == NameIsMedia) continue;
    if (named == NameFailed) return -1;

    if (recorderDisk.series == SeriesRH200 && level <= 1 && folder) {
      keepTopFolder(firstCluster, name);
      continue;
    }
    NodeInfo info;
    memcpy(&info, recordInfo(record), sizeof info);
    // The folder's node is added before its directory is read, so its children follow it in the
    // catalogue.
    if (addNode(name, extension, &info, depthOf(level, i), root) != 0) return -1;
    // Root folders are not entered here: scanDirectories reads MEDIA or the kept top folders once
    // the root is done.
    if (level >= 2 && folder) {
      // Refusing a cluster already read is what ends the recursion when folders point back at each
      // other.
      if (isReadDirectory(firstCluster)) return showError(messageText(MsgDirectoryBroken));
      if (scanDirectory(firstCluster, level + 1) != 0) return -1;
    }
  }
  return 0;
}

int readDirectoryCluster(uint8_t* cluster, uint32_t n, int level) {
  if (readLargeCluster(fs1ClusterSector(n), cluster) != 0) return -1;
  traceHexDump(cluster, LargeClusterSize);
  if (level == 1) {
    if (isZero(cluster, 48)) return showError(messageText(MsgNoRecordings));
    detectSeries(cluster);
    int result = 0;
    addSyntheticFolder("MEDIA", 1, &result);
    if (result != 0) return -1;
  }
  // A parsing error is told but not passed on: the entries added so far stay, and the directory
  // above goes on with its next record.
  if (parseDirectoryCluster(cluster, level) != 0)
    showError(messageText(MsgRecordingErrors), messageText(MsgTreeIncomplete));
  // A directory is read as a single cluster, so a chain that goes on is reported. Cluster 1 is
  // exempt because scanDirectories reads the root's second cluster itself.
  if (n != 1 && fatEntry(recorderDisk.fat1, n) != FatEndOfChain) {
    showError(messageText(MsgDirectoryTooLarge));
    showError(messageText(MsgRecordingErrors), messageText(MsgTreeIncomplete));
  }
  return 0;
}

bool titlesWanted() {
  return settings.nameVariant == 0 && settings.hideTitleFolders == 0 && recordingTable.entries;
}

void showPleaseWait() {
  if (!gPleaseWait) return;
  const char* lines[5] = {messageText(MsgPleaseWait1), messageText(MsgPleaseWait2),
                          messageText(MsgPleaseWait3), messageText(MsgPleaseWait4),
                          messageText(MsgPleaseWait5)};
  gPleaseWait->show(lines);
}

void closePleaseWait() {
  if (gPleaseWait) gPleaseWait->close();
}

int scanSequence() {
  if (findRecorderDisk() != 0) return -1;
  if (loadFat1() != 0) return -1;
  // The scan goes on without FAT 2; only the recording database is then left out.
  if (loadFat2() == 0) loadRecordingDatabase();
  // Must come before scanDirectories, so that a loss already told in these steps stops the first
  // directory read instead of being told again.
  noteLoss();
  if (scanDirectories() != 0) return -1;
  if (titlesWanted()) showTitles();
  return 0;
}

}  // namespace

void splitRecordName(const uint8_t* stored, char* name, char* extension) {
  // narrowName turns the units it reads around: it reads a copy.
  uint8_t record[90];
  // The name area is 45 units of two bytes, 90 bytes in all.
  memcpy(record, stored, sizeof record);
  if (recorderDisk.series == SeriesOther) {
    narrowName(record, 41, name);
    // The extension's 4 units start at byte 82, right after the 41 units of the name.
    char part[narrowNameSize(4)];
    narrowName(record + 82, 4, part);
    copyText(extension, ExtensionSize, part);
    return;
  }
  char whole[narrowNameSize(45)];
  // The whole area is narrowed first and split by characters, not bytes, since a character may
  // take more than one byte.
  narrowName(record, 45, whole);
  // Character 42 on is the extension; character 41 separates it from the name.
  size_t extensionStart = bytesOfChars(whole, 42);
  extension[0] = 0;
  if (charCount(whole) >= 43 && whole[extensionStart] != ' ') {
    copyText(extension, ExtensionSize, whole + extensionStart);
  }
  // The cut overwrites the extension's first byte, so the extension has to be copied before it. A
  // blank separator at character 41 is still in the text and goes with the trailing blanks below.
  whole[bytesOfChars(whole, 42)] = 0;
  // Blanks at the end of the name go; its first character always stays.
  size_t length = strlen(whole);
  while (length > 1 && whole[length - 1] == ' ')
    whole[--length] = 0;
  copyText(name, NodeNameSize, whole);
}

const std::vector<uint32_t>& recordFirstClusters() {
  return gRecordClusters;
}

const std::vector<DeletedRecord>& deletedRecords() {
  return gDeleted;
}

bool scannedDirectory(uint32_t cluster) {
  return isReadDirectory(cluster);
}

void setPleaseWaitView(const PleaseWaitView* view) {
  gPleaseWait = view;
}

int scanDisk() {
  usedUnits = 0;
  gLossTold = false;
  // What an earlier scan read belongs to its disk: a scan that stops before the
  // directories leaves none read.
  gReadDirectories.clear();
  gDeleted.clear();
  gRecordClusters.clear();
  // Taken before the cursor and the panel change, so a failure here has nothing to undo.
  if (takeNodeStore() != 0) return -1;
  showWaitCursor(true);
  showPleaseWait();
  // The result is held back so that the panel closes and the cursor returns after a failed scan
  // too.
  int result = scanSequence();
  closePleaseWait();
  showWaitCursor(false);
  traceLine("End of dump");
  updateCapacityLine();
  return result;
}

int rebuildTree() {
  // scanDirectories does not reset the count and parsing only adds to it: without this line each
  // rebuild would count the same files again.
  usedUnits = 0;
  gLossTold = false;
  showWaitCursor(true);
  tree().deleteItem(NoItem);
  int result = scanDirectories();
  if (result == 0 && titlesWanted()) showTitles();
  showSelection(0, 0);
  enableClear(false);
  showWaitCursor(false);
  return result;
}

int scanDirectories() {
  // Directories are read only from a disk whose FAT 1 is loaded.
  if (!recorderDisk.fat1.bytes || takeNodeStore() != 0) return -1;
  gMediaCluster = NoCluster;
  // One flag for each FS1 cluster, all cleared, or a rebuild would refuse the folders of the scan
  // before it.
  gReadDirectories.assign(recorderDisk.fs1ClusterCount, false);
  gDeleted.clear();
  gRecordClusters.clear();
  tree().deleteItem(NoItem);
  emptyNodeStore();
  resetSelection();
  int result = 0;
  addSyntheticFolder("HDD_LG", 0, &result);
  if (result != 0) return -1;
  // Parsing the root fills gTopFolders, so the count must be 0 before the first scanDirectory.
  gTopFolderCount = 0;
  if (scanDirectory(1, 1) != 0) return -1;
  // Level 0 still means the root, but keeps the series detection and the synthetic MEDIA folder,
  // done at level 1, from running twice.
  if (recorderDisk.rootNext != 0 && scanDirectory(recorderDisk.rootNext, 0) != 0) return -1;
  if (recorderDisk.series == SeriesOther) {
    if (gMediaCluster != NoCluster && scanDirectory(gMediaCluster, 2) != 0) return -1;
  } else {
    for (int i = 0; i < gTopFolderCount; ++i) {
      char name[NodeNameSize];
      copyText(name, sizeof name, gTopFolders[i].name);
      NodeInfo info = folderInfo();
      if (addNode(name, nullptr, &info, 1) != 0) return -1;
      // Level 3 puts the entries at depth 2, directly under the folder node just added at depth 1.
      if (scanDirectory(gTopFolders[i].cluster, 3) != 0) return -1;
    }
  }
  expandDepth(0);
  return 0;
}

int scanDirectory(uint32_t cluster, int level) {
  // A disk lost by a failed read has been reported; the rest of the scan reads nothing.
  if (diskLost() && gLossTold) return -1;
  char line[96];
  snprintf(line, sizeof line, "Load Dir (claster %d, sector %d)", static_cast<int>(cluster),
           static_cast<int>(fs1ClusterSector(cluster)));
  traceLine(line);
  // Valid directory clusters run from 1 to fs1ClusterCount - 1.
  if (cluster == 0 || cluster >= recorderDisk.fs1ClusterCount)
    return showError(messageText(MsgBadDirectoryCluster));
  if (cluster != 1 && fatEntry(recorderDisk.fat1, cluster) == FatFree) {
    return showError(messageText(MsgFatFreeInDirectoryChain));
  }
  // Each open level of the recursion holds its own buffer, because the parent goes on parsing its
  // records after the child returns.
  auto* buffer = static_cast<uint8_t*>(allocPages(LargeClusterSize));
  if (!buffer) return -1;
  // Marked before the read, so a record inside this directory that names the directory itself is
  // already refused.
  if (cluster < gReadDirectories.size()) gReadDirectories[cluster] = true;
  int result = readDirectoryCluster(buffer, cluster, level);
  freePages(buffer);
  // The read that found the disk lost (or that lost it) has told the user.
  noteLoss();
  return result;
}

void capacityLine(char* out, size_t size) {
  if (size == 0) return;
  out[0] = 0;
  if (recorderDisk.fs1ClusterCount == NoDiskClusterCount) return;
  const double gigabytesPerCluster = LargeClusterSize / 1073741824.0;
  // Cluster 0 is not counted. With 2,049 clusters the total is 2,048 / 2,048 = 1.00 Gb; 512 used
  // units are then 0.25 Gb, or 25.0%.
  double totalClusters = static_cast<double>(recorderDisk.fs1ClusterCount) - 1;
  double total = totalClusters * gigabytesPerCluster;
  double used = usedUnits * gigabytesPerCluster;
  double free = total - used;
  // A disk without countable clusters shows 0% instead of dividing by zero.
  double usedShare = totalClusters > 0 ? used * 100 / total : 0;
  double freeShare = totalClusters > 0 ? free * 100 / total : 0;
  formatText(out, size, "%s:%7.2lf Gb     %s:%7.2lf Gb (%.1lf%c)     %s:%7.2lf Gb (%.1lf%c)",
             messageText(MsgCapacity), total, messageText(MsgUsedSpace), used, usedShare, '%',
             messageText(MsgFreeSpace), free, freeShare, '%');
}

void updateCapacityLine() {
  // With no disk known, the line already on show is left as it is, not replaced by an empty one.
  if (recorderDisk.fs1ClusterCount == NoDiskClusterCount) return;
  char line[512];
  capacityLine(line, sizeof line);
  showCapacity(line);
}
