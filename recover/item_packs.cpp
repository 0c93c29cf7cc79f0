#include "recover/item_packs.h"

#include <algorithm>
#include <vector>

#include "base/hash.h"
#include "base/progress.h"
#include "disk/fat.h"
#include "disk/recorder_disk.h"
#include "disk/rescue_read.h"
#include "recover/mpeg_pack.h"

namespace {

// Reads every item's packs in turn under the progress, a step for each cluster; each
// item's figure goes to done(index, figure), which returns false to stop.
template <typename Done>
PackReading readItemPacks(const RecoveryList& list, const char* progressText, Done done) {
  uint8_t bytes[2 * PackSize];
  uint64_t clusters = 0;
  for (const RecoveredItem& item : list.items)
    clusters += item.clusterCount;
  if (progressText)
    openSingleProgress(static_cast<uint32_t>(std::min<uint64_t>(clusters, UINT32_MAX)),
                       progressText);
  DeadRun dead;
  PackReading result = PacksRead;
  std::vector<bool> readable;
  // size bytes from offset into the figure, and whether they could be read.
  auto read = [&](uint64_t offset, uint32_t size, uint64_t* hash) {
    int got = readSectorsQuietly(offset, bytes, size, &readable);
    got < 0 ? dead.dead() : dead.readable();
    *hash = hashBytes(bytes, size, *hash);
    for (bool sector : readable)
      *hash = hashBytes(&sector, 1, *hash);
  };
  for (size_t i = 0; i < list.items.size() && result == PacksRead; ++i) {
    uint64_t hash = HashStart;
    for (const ClusterRun& run : list.items[i].runs) {
      if (run.count == 0 || result != PacksRead) continue;
      uint64_t start = fs1ClusterOffset(run.first);
      read(start, PackSize, &hash);
      for (uint32_t k = 0; k < run.count && result == PacksRead; ++k) {
        // The cluster's last pack, and the next one's first where it follows in the run.
        uint64_t last = start + uint64_t{k + 1} * LargeClusterSize - PackSize;
        read(last, k + 1 < run.count ? 2 * PackSize : PackSize, &hash);
        if (dead.stopped) {
          result = PacksDiskStopped;
        } else if (progressText && singleClusterWritten(2 * PackSize) < 0) {
          result = PacksAborted;
        }
      }
    }
    if (result == PacksRead && !done(i, hash)) result = PacksDiffer;
  }
  if (progressText) {
    if (result == PacksRead) markFileFinished();
    closeSingleProgress();
  }
  return result;
}

}  // namespace

PackReading hashItemPacks(RecoveryList* list, const char* progressText) {
  return readItemPacks(*list, progressText, [list](size_t index, uint64_t figure) {
    list->items[index].packHash = figure;
    return true;
  });
}

PackReading checkItemPacks(const RecoveryList& list, const char* progressText) {
  return readItemPacks(list, progressText, [&list](size_t index, uint64_t figure) {
    return list.items[index].packHash == figure;
  });
}
