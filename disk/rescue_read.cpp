#include "disk/rescue_read.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/boxes.h"
#include "base/messages.h"
#include "base/progress.h"
#include "base/trace.h"
#include "disk/disk_reader.h"
#include "disk/recorder_disk.h"

namespace {

DeadRun gDead;

enum SectorRead { SectorReadable, SectorUnreadable, SectorAborted };

// Each try of a failing disk may take the system seconds: the windows are answered while
// it runs, and an Abort gives it up; between tries an Abort is taken too.
SectorRead readSectorWithTries(uint64_t sector, uint8_t* buffer) {
  for (int i = 0; i < RescueSectorTries; ++i) {
    if (pumpProgress() != 0) return SectorAborted;
    int result = readDiskQuietly(sector * SectorSize, buffer, SectorSize);
    if (result == 0) return SectorReadable;
    if (result == ReadGivenUp) return SectorAborted;
  }
  memset(buffer, 0, SectorSize);
  return SectorUnreadable;
}

}  // namespace

void resetRescueReads() {
  gDead = DeadRun{};
}

bool rescueDiskStopped() {
  return gDead.stopped;
}

int readSectorsQuietly(uint64_t offset, uint8_t* bytes, uint32_t size,
                       std::vector<bool>* readable) {
  uint32_t sectors = (size + SectorSize - 1) / SectorSize;
  if (readable) readable->assign(sectors, true);
  int whole = readDiskQuietly(offset, bytes, size);
  if (whole == 0) return 0;
  bool any = false;
  for (uint32_t i = 0; i < sectors; ++i) {
    uint32_t at = i * SectorSize;
    uint32_t length = std::min(SectorSize, size - at);
    // After a stop nothing more is read: the rest counts as not read.
    int result =
        whole == ReadGivenUp ? ReadGivenUp : readDiskQuietly(offset + at, bytes + at, length);
    if (result == ReadGivenUp) whole = ReadGivenUp;
    if (result == 0) {
      any = true;
    } else {
      memset(bytes + at, 0, length);
      if (readable) (*readable)[i] = false;
    }
  }
  return any ? 1 : -1;
}

int rescueReadLargeCluster(uint32_t sector, uint32_t sectors, uint8_t* buffer,
                           std::vector<uint32_t>* unreadable) {
  unreadable->clear();
  if (gDead.stopped || diskLost()) return showError(messageText(MsgClusterReadError));
  // The whole cluster in one read, as an ordinary copy reads it.
  uint32_t done = 0;
  int result = readDiskQuietly(uint64_t{sector} * SectorSize, buffer, LargeClusterSize, &done);
  if (result == ReadGivenUp) return -1;
  bool whole = result == 0;
  return rescueAfterWholeRead(sector, sectors, buffer, whole, done, unreadable);
}

int rescueAfterWholeRead(uint32_t sector, uint32_t sectors, uint8_t* buffer, bool whole,
                         uint32_t done, std::vector<uint32_t>* unreadable) {
  unreadable->clear();
  if (gDead.stopped || diskLost()) return showError(messageText(MsgClusterReadError));
  if (sectors == 0 || sectors > LargeClusterSectors) sectors = LargeClusterSectors;
  uint64_t first = uint64_t{sector};
  if (whole) {
    gDead.readable();
    return 0;
  }
  // The sectors the failed read moved whole are good; the rest one by one.
  uint32_t good = done / SectorSize;
  for (uint32_t i = good; i < sectors; ++i) {
    SectorRead read = readSectorWithTries(first + i, buffer + uint64_t{i} * SectorSize);
    if (read == SectorAborted) return -1;
    if (read == SectorUnreadable) unreadable->push_back(i);
  }
  if (unreadable->empty()) {
    gDead.readable();
    return 0;
  }
  char line[96];
  snprintf(line, sizeof line, "Unreadable sectors at sector %u: %u", sector,
           static_cast<unsigned>(unreadable->size()));
  traceLine(line);
  if (unreadable->size() < sectors) {
    gDead.readable();
    return 0;
  }
  gDead.dead();
  return gDead.stopped ? showSystemError(messageText(MsgClusterReadError)) : 0;
}
