#include "recover/recovery_disk.h"

#include <algorithm>
#include <cstring>

#include "base/boxes.h"
#include "base/hash.h"
#include "base/memory.h"
#include "base/messages.h"
#include "base/progress.h"
#include "catalogue/node_info.h"
#include "catalogue/recording_db.h"
#include "disk/byte_order.h"
#include "disk/chain_map.h"
#include "disk/directory_record.h"
#include "disk/disk_reopen.h"
#include "disk/fat.h"
#include "disk/rescue_read.h"
#include "recover/candidates.h"

namespace {

constexpr uint32_t RecordsPerDirectory = LargeClusterSize / DirRecordSize;
// Folders below folders followed at most: deeper ones are no recorder's.
constexpr int MaxDepth = 8;

// FAT 1, read whole, or a sector at a time where that fails; an unreadable sector's
// entries stay 0, free, and it is counted with the table.
int loadFat1Tolerantly(const char* progressText) {
  RecorderDisk& disk = recorderDisk;
  uint64_t size = uint64_t{disk.fat1Sectors} * SectorSize;
  if (disk.fat1Sectors == 0 || size > UINT32_MAX) return showError(messageText(MsgFatReadError));
  auto* table = static_cast<uint8_t*>(allocPages(size));
  if (!table) return -1;
  uint64_t start = uint64_t{disk.fat1Start} * SectorSize;
  uint32_t unreadable = 0;
  if (readDiskQuietly(start, table, static_cast<uint32_t>(size)) != 0) {
    memset(table, 0, size);
    DeadRun dead;
    // A sector at a time on a failing disk is long: a step of the progress for each.
    if (progressText) openSingleProgress(disk.fat1Sectors, progressText);
    bool aborted = false;
    for (uint32_t sector = 0; sector < disk.fat1Sectors && !dead.stopped; ++sector) {
      if (progressText && singleClusterWritten(SectorSize) < 0) {
        aborted = true;
        break;
      }
      if (readDiskQuietly(start + uint64_t{sector} * SectorSize,
                          table + uint64_t{sector} * SectorSize, SectorSize) != 0) {
        memset(table + uint64_t{sector} * SectorSize, 0, SectorSize);
        unreadable += 1;
        // A cluster's worth of sectors without an answer counts as a dead cluster.
        if (unreadable % LargeClusterSectors == 0) dead.dead();
      } else {
        dead.readable();
      }
    }
    if (progressText) {
      if (!aborted) markFileFinished();
      closeSingleProgress();
    }
    if (aborted) {
      freePages(table);
      return -1;
    }
    if (unreadable == disk.fat1Sectors || dead.stopped) {
      freePages(table);
      return showError(messageText(MsgFatReadError));
    }
  }
  disk.fat1.bytes = table;
  disk.fat1.count = disk.fs1ClusterCount;
  disk.fat1SectorsUnreadable = unreadable;
  disk.rootNext = readLe32(table + 4);
  if (buildChainMap() != 0) {
    freePages(disk.fat1.bytes);
    disk.fat1 = FatTable{};
    return -1;
  }
  return 0;
}

class Walk {
 public:
  explicit Walk(RecoveryRecords* records)
      : records_(records),
        read_(recorderDisk.fs1ClusterCount, false),
        listed_(recordFirstClusters()) {
    std::sort(listed_.begin(), listed_.end());
  }

  void directory(uint32_t cluster, int depth, bool root) {
    if (cluster == 0 || cluster >= recorderDisk.fs1ClusterCount || read_[cluster]) return;
    read_[cluster] = true;
    records_->directoryClusters.push_back(cluster);
    auto* bytes = static_cast<uint8_t*>(allocPages(LargeClusterSize));
    if (!bytes) return;
    std::vector<bool> readable;
    readSectorsQuietly(fs1ClusterOffset(cluster), bytes, LargeClusterSize, &readable);
    records_->directorySectorsUnreadable +=
        static_cast<uint32_t>(std::count(readable.begin(), readable.end(), false));
    // What was read and what could not be: a sector that reads again later changes it.
    records_->directoryHash = hashBytes(bytes, LargeClusterSize, records_->directoryHash);
    for (bool sector : readable)
      records_->directoryHash = hashBytes(&sector, 1, records_->directoryHash);
    std::vector<uint32_t> folders;
    for (uint32_t i = 0; i < RecordsPerDirectory; ++i) {
      const uint8_t* record = bytes + i * DirRecordSize;
      if (!readable[i * DirRecordSize / SectorSize]) continue;
      uint16_t kind = recordKind(record);
      if (kind != KindFile && kind != KindFolder) continue;
      if (recordIsDotEntry(record)) continue;
      uint32_t first = recordFirstCluster(record);
      if (recordIsDeleted(record)) {
        if (kind == KindFile) {
          DeletedRecord deleted;
          memcpy(deleted.bytes, record, DirRecordSize);
          deleted.rootFile = root;
          records_->deleted.push_back(deleted);
        }
        continue;
      }
      if (kind == KindFolder) {
        records_->firstClusters.push_back(first);
        if (depth < MaxDepth) folders.push_back(first);
      } else if (std::binary_search(listed_.begin(), listed_.end(), first)) {
        records_->firstClusters.push_back(first);
      } else {
        DeletedRecord live;
        memcpy(live.bytes, record, DirRecordSize);
        live.rootFile = root;
        records_->unlisted.push_back(live);
      }
    }
    freePages(bytes);
    for (uint32_t folder : folders)
      directory(folder, depth + 1, false);
  }

 private:
  RecoveryRecords* records_;
  std::vector<bool> read_;
  std::vector<uint32_t> listed_;  // first clusters of the records the tree shows
};

// Finds the disk where none was found yet; where a failed read closed it, opens the
// same disk again (checked to be the same), keeping the tables read before.
int reopenDisk() {
  if (recorderDisk.fs1ClusterCount == NoDiskClusterCount || recorderDisk.drive < 0)
    return findRecorderDisk();
  return reopenRecorderDisk();
}

}  // namespace

int loadRecoveryTables(RecoveryRecords* records, const char* progressText) {
  *records = RecoveryRecords{};
  if (reopenDisk() != 0) return -1;
  if (!recorderDisk.fat1.bytes) {
    if (loadFat1Tolerantly(progressText) != 0) return -1;
    // The scan stopped before the database: read it where it can be.
    if (!recordingTable.entries && loadFat2() == 0) loadRecordingDatabase();
    if (reopenDisk() != 0) return -1;
  }
  // Of the table as it was loaded, by this search or one before.
  records->fatSectorsUnreadable = recorderDisk.fat1SectorsUnreadable;
  records->databaseRead = recordingTable.entries != nullptr;
  return 0;
}

int prepareRecoveryDisk(RecoveryRecords* records, const char* progressText) {
  if (loadRecoveryTables(records, progressText) != 0) return -1;
  Walk walk(records);
  walk.directory(1, 0, true);
  if (recorderDisk.rootNext != 0) walk.directory(recorderDisk.rootNext, 0, true);
  return 0;
}
