#include "disk/fat.h"
#include "disk/byte_order.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/boxes.h"
#include "base/memory.h"
#include "base/messages.h"
#include "base/progress.h"
#include "base/trace.h"
#include "disk/chain_map.h"
#include "disk/disk_reader.h"

namespace {

void traceLoad(uint32_t sector, uint32_t sectors) {
  char line[96];
  snprintf(line, sizeof line, "Load FAT %d (sector %d, size (sectors) %d)", 2,
           static_cast<int>(sector), static_cast<int>(sectors));
  traceLine(line);
}

// The table's buffer; a table too large to address counts as no memory.
uint8_t* allocTable(uint32_t sectors) {
  return static_cast<uint8_t*>(allocPages(static_cast<uint64_t>(sectors) * SectorSize));
}

bool beginsLikeFat2(const uint8_t* table) {
  return readLe32(table) == FatMediaMark && readLe32(table + 4) == 0;
}

constexpr uint32_t EntriesPerSector = SectorSize / 4;

// Keeps a sector of FAT 2 that was read, and tells the trace of it.
void holdFat2Sector(uint32_t sector, const uint8_t* bytes) {
  SectorFatTable& table = recorderDisk.fat2;
  memcpy(table.held, bytes, SectorSize);
  table.heldSector = sector;
  traceHexDump(table.held, SectorSize);
}

// Sectors the search for FAT 2 reads at a time.
constexpr uint32_t SearchChunkSectors = 128;

// How many of count candidate places from first the disk can hold a whole table of
// tableSectors at. The disk's end is found by probing, so the search reads nothing
// beyond it, however far away FS1's data area is said to begin.
int64_t candidatesOnTheDisk(uint32_t first, int64_t count, uint32_t tableSectors) {
  auto holds = [&](int64_t k) {
    return diskHoldsTable(static_cast<uint32_t>(first + k), tableSectors);
  };
  if (count <= 0 || !holds(0)) return 0;
  if (holds(count - 1)) return count;
  int64_t low = 0;           // holds
  int64_t high = count - 1;  // does not
  while (high - low > 1) {
    int64_t middle = low + (high - low) / 2;
    (holds(middle) ? low : high) = middle;
  }
  return low + 1;
}

}  // namespace

int readFatTable(uint8_t* table, uint32_t sectors) {
  if (diskLost()) return showError(messageText(MsgFatReadError));
  uint64_t size = static_cast<uint64_t>(sectors) * SectorSize;
  uint32_t done = 0;
  int result = size > UINT32_MAX ? -1 : readDiskBytes(table, static_cast<uint32_t>(size), &done);
  if (result == ReadGivenUp) return -1;
  if (result != 0 || done != size) {
    showSystemError(messageText(MsgFatReadError));
    closeIfOpen(&recorderDisk.device);
    return -1;
  }
  return 0;
}

void resetRecorderDisk() {
  closeIfOpen(&recorderDisk.device);
  freePages(recorderDisk.fat1.bytes);
  releaseChainMap();
  recorderDisk = RecorderDisk{};
}

int loadFat1() {
  RecorderDisk& disk = recorderDisk;
  char line[96];
  snprintf(line, sizeof line, "Load FAT 1 (sector %d, size (sectors) %d)",
           static_cast<int>(disk.fat1Start), static_cast<int>(disk.fat1Sectors));
  traceLine(line);
  freePages(disk.fat1.bytes);
  uint8_t* table = allocTable(disk.fat1Sectors);
  if (!table) return -1;
  if (seekDisk(static_cast<uint64_t>(disk.fat1Start) * SectorSize) != 0 ||
      readFatTable(table, disk.fat1Sectors) != 0) {
    freePages(table);
    return -1;
  }
  traceHexDump(table, static_cast<size_t>(disk.fat1Sectors) * SectorSize);
  if (readLe32(table) != FatMediaMark) {
    freePages(table);
    return showError(messageText(MsgUnexpectedFatStart));
  }
  disk.fat1.bytes = table;
  disk.fat1.count = disk.fs1ClusterCount;
  disk.fat1SectorsUnreadable = 0;
  disk.rootNext = readLe32(table + 4);
  // Every chain's fate, once: checks and copies look it up instead of walking.
  if (buildChainMap() != 0) {
    freePages(disk.fat1.bytes);
    return -1;
  }
  return 0;
}

int loadFat2() {
  RecorderDisk& disk = recorderDisk;
  traceLoad(disk.fat2Start, disk.fat2Sectors);
  disk.fat2 = SectorFatTable{};
  // A hint where the disk cannot hold the whole table counts as a wrong one.
  bool outsideSpan = disk.fat2Start < disk.fat1Start + disk.fat1Sectors ||
                     disk.fat2Start > disk.fs1DataStart ||
                     !diskHoldsTable(disk.fat2Start, disk.fat2Sectors);
  uint8_t first[SectorSize];
  int result = 0;
  if (outsideSpan) {
    result = findFat2();
  } else if (seekDisk(static_cast<uint64_t>(disk.fat2Start) * SectorSize) != 0 ||
             readFatTable(first, 1) != 0) {
    result = -1;
  } else if (!beginsLikeFat2(first)) {
    result = findFat2();
  } else {
    disk.fat2Found = disk.fat2Start;
    holdFat2Sector(0, first);
  }
  if (result != 0) return -1;
  disk.fat2.loaded = true;
  disk.fat2.count = disk.fs2ClusterCount;
  return 0;
}

int readFat2Entry(uint32_t n, uint32_t* value) {
  SectorFatTable& table = recorderDisk.fat2;
  uint32_t sector = n / EntriesPerSector;
  if (table.heldSector != sector) {
    uint8_t bytes[SectorSize];
    if (seekDisk((uint64_t{recorderDisk.fat2Found} + sector) * SectorSize) != 0 ||
        readFatTable(bytes, 1) != 0) {
      return -1;
    }
    holdFat2Sector(sector, bytes);
  }
  *value = readLe32(table.held + n % EntriesPerSector * 4);
  return 0;
}

int findFat2() {
  RecorderDisk& disk = recorderDisk;
  char line[96];
  snprintf(line, sizeof line, "Not found FAT2 in sector %d", static_cast<int>(disk.fat2Start));
  traceLine(line);
  uint32_t first = disk.fat1Start + disk.fat1Sectors;
  // Every place where the whole table still ends before FS1's data area and on the disk.
  int64_t count = static_cast<int64_t>(disk.fs1DataStart) - disk.fat1Start - disk.fat1Sectors -
                  disk.fat2Sectors + 1;
  count = candidatesOnTheDisk(first, count, disk.fat2Sectors);
  if (seekDisk(static_cast<uint64_t>(first) * SectorSize) != 0) return -1;
  uint32_t steps = count > 0 ? static_cast<uint32_t>(count) : 0;
  openSingleProgress(steps, messageText(MsgReadingServiceInfo));
  int64_t found = -1;
  uint8_t chunk[SearchChunkSectors * SectorSize];
  for (int64_t k = 0; k < count && found < 0;) {
    // The candidates are read many sectors at a time and looked at one by one.
    auto sectors = static_cast<uint32_t>(std::min<int64_t>(SearchChunkSectors, count - k));
    uint32_t done = 0;
    int result = readDiskBytes(chunk, sectors * SectorSize, &done);
    if (result == ReadGivenUp) {
      closeSingleProgress();
      return -1;
    }
    if (result != 0 || done != sectors * SectorSize) {
      showSystemError(messageText(MsgFatReadError));
      closeIfOpen(&disk.device);
      closeSingleProgress();
      return -1;
    }
    for (uint32_t i = 0; i < sectors; ++i) {
      if (singleClusterWritten(SectorSize) < 0) {
        closeSingleProgress();
        return -1;
      }
      if (beginsLikeFat2(chunk + i * SectorSize)) {
        found = k + i;
        break;
      }
    }
    k += sectors;
  }
  if (found >= 0) markFileFinished();
  closeSingleProgress();
  if (found < 0) return -1;
  uint32_t start = first + static_cast<uint32_t>(found);
  if (seekDisk(static_cast<uint64_t>(start) * SectorSize) != 0) return -1;
  uint8_t firstSector[SectorSize];
  if (readFatTable(firstSector, 1) != 0) return -1;
  traceLoad(start, disk.fat2Sectors);
  disk.fat2Found = start;
  holdFat2Sector(0, firstSector);
  return 0;
}
