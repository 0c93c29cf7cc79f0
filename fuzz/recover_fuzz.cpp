// The whole recovery: after a first byte of options, the input edits a small recorder
// disk: one whose free clusters hold deleted recordings (clocks from 0, one partly
// reused) with a lost chain and MME.DB, or, when the options ask, the disk of a
// recorder's history (tests/support/recorder_history) of the seed and policy the next
// bytes give. The edits: FAT 1 entries, bytes of the root's records, packs laid anywhere
// (a whole pack of a clock and mux rate the input gives, or raw bytes), and whole
// clusters copied over others (stale tails, duplicates). Then the scan (or, as the
// options ask, none), the search, the list as text, the saved search's bytes read back,
// and the copy of every small item. What the search claims is checked: every item's
// clusters lie on the disk, no byte of the disk is in two items, a whole item has its
// record's size, and the saved search reads back as it was; on a history's disk that no
// edit changed, against its ground truth as well (tests/support/history_check).
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "catalogue/directory_scan.h"
#include "copy/extract.h"
#include "copy/target_file.h"
#include "disk/fat.h"
#include "disk/recorder_disk.h"
#include "fuzz/fuzz_support.h"
#include "platform/system.h"
#include "recover/mpeg_pack.h"
#include "recover/recovery.h"
#include "recover/saved_search.h"
#include "settings/settings.h"
#include "tests/support/history_check.h"
#include "tests/support/image_recovery.h"
#include "tests/support/image_streams.h"
#include "tests/support/memory_drive.h"
#include "tests/support/recorder_history.h"

namespace {

constexpr uint64_t Cluster = 524288;
constexpr uint64_t Pack = 2048;
constexpr uint32_t LargestCopied = 4;  // clusters

// The fixed disk, and the last history's; the image an input edits, put back after it.
std::vector<uint8_t> gFixed;
history::History gHistory;
int gHistorySeed = -1;
std::vector<uint8_t>* gImage = &gFixed;
uint64_t gFat1Offset = 0;
uint64_t gRootOffset = 0;
uint32_t gClusters = 0;
uint64_t gDataOffset = 0;

// What an input changed, to put back.
std::vector<std::pair<uint64_t, std::vector<uint8_t>>> gUndo;

void put(uint64_t offset, const uint8_t* bytes, size_t size) {
  std::vector<uint8_t>& image = *gImage;
  if (offset >= image.size() || size == 0) return;
  size = std::min<size_t>(size, image.size() - offset);
  gUndo.emplace_back(offset,
                     std::vector<uint8_t>(image.begin() + offset, image.begin() + offset + size));
  memcpy(image.data() + offset, bytes, size);
}

void undo() {
  for (auto it = gUndo.rbegin(); it != gUndo.rend(); ++it)
    memcpy(gImage->data() + it->first, it->second.data(), it->second.size());
  gUndo.clear();
}

uint64_t clusterAt(uint32_t cluster) {
  return gDataOffset + uint64_t{cluster - 1} * Cluster;
}

uint64_t le(const uint8_t* bytes, int count) {
  uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i)
    value = value << 8 | bytes[i];
  return value;
}

// The edits, one after the other, each a kind byte and its fields.
void applyEdits(const uint8_t* edits, size_t size) {
  size_t at = 0;
  while (at < size) {
    uint8_t kind = edits[at++] % 5;
    size_t left = size - at;
    const uint8_t* e = edits + at;
    if (kind == 0) {  // a FAT 1 entry: cluster, value
      if (left < 6) break;
      uint32_t cluster = static_cast<uint32_t>(le(e, 2) % gClusters);
      put(gFat1Offset + uint64_t{cluster} * 4, e + 2, 4);
      at += 6;
    } else if (kind == 1) {  // bytes of a root record: record, offset, count, bytes
      if (left < 3) break;
      uint32_t record = e[0] % 32;
      uint32_t offset = e[1] % 128;
      size_t count = std::min<size_t>({e[2] % 17u, 128 - offset, left - 3});
      put(gRootOffset + record * 128 + offset, e + 3, count);
      at += 3 + count;
    } else if (kind == 2) {  // a whole pack: cluster, pack, clock (5 bytes), mux rate (3)
      if (left < 10) break;
      uint32_t cluster = 2 + static_cast<uint32_t>(e[0] % (gClusters - 2));
      uint32_t pack = e[1];
      uint64_t clock = le(e + 2, 5) % ClockWrap;
      uint32_t rate = static_cast<uint32_t>(le(e + 7, 3) & 0x3FFFFF);
      std::vector<uint8_t> bytes = image::packStream(Pack, clock, e[0], rate == 0 ? 1 : rate);
      put(clusterAt(cluster) + pack * Pack, bytes.data(), bytes.size());
      at += 10;
    } else if (kind == 3) {  // raw bytes: cluster, offset (3 bytes), count, bytes
      if (left < 5) break;
      uint32_t cluster = 2 + static_cast<uint32_t>(e[0] % (gClusters - 2));
      uint64_t offset = le(e + 1, 3) % Cluster;
      size_t count = std::min<size_t>(e[4] % 33u, left - 5);
      put(clusterAt(cluster) + offset, e + 5, count);
      at += 5 + count;
    } else {  // a cluster copied over another: from, to, from pack on
      if (left < 3) break;
      uint32_t from = 2 + static_cast<uint32_t>(e[0] % (gClusters - 2));
      uint32_t to = 2 + static_cast<uint32_t>(e[1] % (gClusters - 2));
      uint64_t skip = uint64_t{e[2]} * Pack;
      std::vector<uint8_t> bytes(gImage->begin() + clusterAt(from) + skip,
                                 gImage->begin() + clusterAt(from) + Cluster);
      put(clusterAt(to) + skip, bytes.data(), bytes.size());
      at += 3;
    }
  }
}

// The claims of the list that must hold whatever the disk holds.
void check(const RecoveryList& list) {
  std::map<uint32_t, std::vector<std::pair<uint32_t, uint32_t>>> used;
  for (const RecoveredItem& item : list.items) {
    std::vector<uint32_t> clusters = itemClusters(item);
    if (clusters.size() != item.clusterCount || clusters.empty()) abort();
    if (item.info.size > uint64_t{item.clusterCount} * Cluster) abort();
    if (item.complete && (!item.named() || item.gaps != 0 || item.recordSize != item.info.size))
      abort();
    for (size_t i = 0; i < clusters.size(); ++i) {
      if (clusters[i] < 2 || clusters[i] >= gClusters) abort();
      auto from = static_cast<uint32_t>(i == 0 ? item.startPack * Pack : 0);
      auto to = static_cast<uint32_t>(i + 1 == clusters.size() ? item.endFill : Cluster);
      for (const auto& [a, b] : used[clusters[i]]) {
        if (from < b && a < to) abort();  // a byte of the disk in two items
      }
      used[clusters[i]].push_back({from, to});
    }
  }
  SearchKey identity;
  identity.fatHash = 42;
  RecoveryList back;
  std::string bytes = searchBytes(identity, list);
  if (readSearchBytes(identity, bytes, &back) != SavedSearchUsed ||
      back.items.size() != list.items.size())
    abort();
  for (size_t i = 0; i < list.items.size(); ++i) {
    if (!sameRecording(list.items[i], back.items[i])) abort();
  }
}

void copySmallItems(const RecoveryList& list, const std::string& folder) {
  std::vector<size_t> small;
  for (size_t i = 0; i < list.items.size(); ++i) {
    if (list.items[i].clusterCount <= LargestCopied) small.push_back(i);
  }
  std::vector<ListedFile> files = recoveredFiles(list, small);
  for (size_t i = 0; i < files.size() && !diskLost(); ++i) {
    std::string path = folder + "/" + std::to_string(i);
    if (openTargetFile(path.c_str()) != 0) continue;
    CopyPart part{files[i].node.info.size, 0, &files[i].clusters, files[i].firstOffset};
    int result = extractParts(&part, 1, files[i].node.info, "", path.c_str());
    finishTarget(result == 0);
    std::error_code error;
    std::filesystem::remove(path, error);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  image::Geometry geometry;
  geometry.fat1Sectors = 1;  // 128 clusters
  image::DiskImage disk(image::Series::Other, geometry);
  disk.addFolder(image::DiskImage::Root, "MEDIA");
  image::RecorderScene scene(disk);
  std::vector<uint8_t> a = image::recorderStream(3 * Cluster + 40 * Pack, 0, 1);
  std::vector<uint8_t> b = image::recorderStream(2 * Cluster + 7 * Pack + 100, 0, 2);
  std::vector<uint8_t> c = image::packStream(4 * Cluster, 0, 3, image::DvdMuxRate, 2);
  std::vector<uint32_t> aClusters = scene.freeStream(a);
  std::vector<uint32_t> bClusters = scene.freeStream(b);
  std::vector<uint32_t> cClusters = scene.freeStream(c);
  scene.liveFile("0000DDDD", {cClusters[1]}, Cluster, 9);
  scene.liveStream("0000C0DE", image::recorderStream(Cluster + 3 * Pack, 0, 4),
                   image::Stamp{2010, 1, 1, 1, 0, 0});
  scene.deletedRecord("0000AAAA", "str", a.size(), image::Stamp{2008, 1, 1, 1, 0, 0});
  scene.deletedRecord("0000BBBB", "str", b.size(), image::Stamp{2008, 2, 2, 2, 0, 0});
  scene.deletedRecord("0000CCCC", "str", c.size(), image::Stamp{2008, 3, 3, 3, 0, 0});
  uint32_t lost = disk.allocateChain(2);
  scene.writeStream({lost, lost + 1}, image::packStream(Cluster + 9 * Pack, 0, 5));
  gFixed = disk.image();
  gFat1Offset = uint64_t{disk.fat1Start()} * 512;
  gRootOffset = uint64_t{disk.fs1ClusterSector(1)} * 512;
  gDataOffset = uint64_t{disk.fs1ClusterSector(1)} * 512;
  gClusters = disk.fs1ClusterCount();

  auto edit = [](std::vector<uint8_t> bytes) {
    std::vector<uint8_t> seed = {0};
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    return seed;
  };
  auto u = [](uint64_t value, int count) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < count; ++i)
      bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return bytes;
  };
  auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& part : parts)
      all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  writeSeedsIfAsked(
      "recover",
      {edit({}),
       // Histories untouched, with the tree and without it.
       {4, 1, 0, 0, 1},
       {4, 7, 0, 2, 0},
       {4, 30, 1, 3, 1},
       // A's second cluster made the end of a chain in use; the root's first 48 bytes zero.
       edit(join({{0},
                  u(aClusters[1], 2),
                  u(0x0FFFFFFF, 4),
                  {1, 0, 0, 16},
                  std::vector<uint8_t>(16, 0),
                  {1, 0, 16, 16},
                  std::vector<uint8_t>(16, 0),
                  {1, 0, 32, 16},
                  std::vector<uint8_t>(16, 0)})),
       // A pack of a far clock in B's middle, A's last cluster copied over C's first.
       edit(join(
           {{2, static_cast<uint8_t>(bClusters[1]), 100},
            u(uint64_t{5000} * 27000000, 5),
            u(image::DvdMuxRate, 3),
            {4, static_cast<uint8_t>(aClusters.back()), static_cast<uint8_t>(cClusters[0]), 0}})),
       // A fan-in: three clusters into the lost chain's first.
       edit(join(
           {{0}, u(120, 2), u(lost, 4), {0}, u(121, 2), u(lost, 4), {0}, u(122, 2), u(lost, 4)}))});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  resetFuzzRun();
  std::string folder = fuzzFolder();
  uint8_t options = size > 0 ? data[0] : 0;
  settings.nameVariant = options & 1;
  settings.keepPartNumberInFront = (options >> 1) & 1;
  // A history's disk: its seed (2 bytes), its policy and whether the tree is read.
  bool fromHistory = (options & 4) != 0 && size >= 5;
  bool withTree = !fromHistory || (data[4] & 1) != 0;
  size_t edits = fromHistory ? 5 : 1;
  gImage = &gFixed;
  if (fromHistory) {
    int seed = 1 + static_cast<int>(le(data + 1, 2) % 512);
    int allocation = data[3] % history::AllocationCount;
    if (seed * history::AllocationCount + allocation != gHistorySeed) {
      history::makeHistory(static_cast<uint64_t>(seed),
                           static_cast<history::Allocation>(allocation), &gHistory);
      gHistorySeed = seed * history::AllocationCount + allocation;
    }
    gImage = &gHistory.image;
  }
  memdisk::installDrive(gImage);
  useFuzzClock();
  if (size > edits) applyEdits(data + edits, size - edits);
  // Without the tree: a root whose first 48 bytes are zero stops the scan.
  if (!withTree) {
    const uint8_t zeros[48] = {};
    put(gRootOffset, zeros, sizeof zeros);
  }
  scanDisk();
  RecoveryList list;
  findRecoveries("", &list);
  recoveryTable(list, "\n");
  check(list);
  // What the history put on its disk, where no edit changed it; options of names the
  // tree gives (informative names, part numbers moved).
  if (fromHistory && size == edits && options % 4 == 0 &&
      history::checkRecoveries(gHistory, list, withTree).any())
    abort();
  copySmallItems(list, folder);
  resetRecorderDisk();
  undo();
  return 0;
}
