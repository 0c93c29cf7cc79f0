// The whole disk: the input overwrites the key sectors of a valid recorder disk made by
// the image builder (boot sectors 63, 64 and 0, both allocation tables, the first
// records of the root and of the folder MEDIA, the FS2 root and the clusters of MME.DB),
// after a first byte of options. What the input holds beyond those sectors is a list of
// edits anywhere in FAT 1 and in the records of every directory cluster, so that chains
// and records far from the key sectors are damaged too (loops, claimed sizes, folders
// inside folders). Then the program's whole read of a disk: discovery, both tables, the
// database, the scan with every item text, the title folders, the choice of every file,
// the occupancy map, the catalogue export, the extraction of every file of up to 2 MiB
// into a folder of the target's own, and the reads of the mounted disk's tree.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/catalogue_export.h"
#include "catalogue/directory_scan.h"
#include "catalogue/node_store.h"
#include "catalogue/selection.h"
#include "catalogue/tree_control.h"
#include "copy/extract.h"
#include "copy/target_tree.h"
#include "disk/fat.h"
#include "disk/occupancy_map.h"
#include "disk/recorder_disk.h"
#include "fuzz/fuzz_support.h"
#include "platform/system.h"
#include "platform/system_posix.h"
#include "settings/settings.h"
#include "tests/support/image_builder.h"
#include "tests/support/mmedb_builder.h"

namespace {

constexpr uint64_t SectorBytes = 512;
constexpr uint64_t LargestExtracted = 2u << 20;

// A part of the disk that the input overwrites, in order.
struct Region {
  uint64_t offset;
  uint64_t size;
};

std::string gImage;
std::vector<Region> gRegions;
std::vector<uint8_t> gSeed;  // the regions as the valid disk holds them
uint64_t gRegionBytes = 0;

// Where the edits of the input's tail land: FAT 1 and the directory clusters.
uint64_t gFat1Offset = 0;
uint32_t gFat1Entries = 0;
std::vector<uint64_t> gDirectoryOffsets;

// Bytes laid over the image beyond the regions, from the edits.
struct Patch {
  uint64_t offset;
  std::vector<uint8_t> bytes;
};
std::vector<Patch> gPatches;

// The image's bytes as the file holds them, kept in memory: the data it was written
// with (the rest of the file is holes, which read as zeros), and its size. A read that
// ends inside the image is served from here, without the system: the search for FAT 2,
// which reads sector by sector over whatever span the boot sectors give, costs no call
// into the kernel for each sector.
struct Extent {
  uint64_t offset;
  std::vector<uint8_t> bytes;
};
std::vector<Extent> gExtents;  // in order of their offsets
uint64_t gImageSize = 0;

// The input laid over the regions: what the drive reads instead of the image.
const uint8_t* gInput = nullptr;
size_t gInputSize = 0;
OsHandle gDrive = NoHandle;
uint64_t gPosition = 0;

OsHandle (*gOpenDrive)(const char*) = nullptr;
int (*gSeek)(OsHandle, uint64_t) = nullptr;
int (*gRead)(OsHandle, void*, uint32_t, uint32_t*) = nullptr;

OsHandle openDrive(const char* path) {
  gDrive = gOpenDrive(path);
  gPosition = 0;
  return gDrive;
}

int seekDrive(OsHandle file, uint64_t offset) {
  int result = gSeek(file, offset);
  if (file == gDrive && result == 0) gPosition = offset;
  return result;
}

// The image's bytes from offset, as a read of the file gives them (offset + size within
// the image).
void readImage(uint64_t offset, uint8_t* out, uint32_t size) {
  uint64_t end = offset + size;
  uint64_t at = offset;  // the bytes before it are filled
  auto extent = std::upper_bound(gExtents.begin(), gExtents.end(), offset,
                                 [](uint64_t from, const Extent& e) { return from < e.offset; });
  if (extent != gExtents.begin()) --extent;
  for (; extent != gExtents.end() && extent->offset < end; ++extent) {
    uint64_t start = std::max(at, extent->offset);
    uint64_t stop = std::min(end, extent->offset + extent->bytes.size());
    if (start >= stop) continue;
    memset(out + (at - offset), 0, start - at);
    memcpy(out + (start - offset), extent->bytes.data() + (start - extent->offset), stop - start);
    at = stop;
  }
  memset(out + (at - offset), 0, end - at);
}

int readDrive(OsHandle file, void* buffer, uint32_t size, uint32_t* done) {
  if (file != gDrive) return gRead(file, buffer, size, done);
  if (gPosition + size <= gImageSize) {
    readImage(gPosition, static_cast<uint8_t*>(buffer), size);
    *done = size;
  } else {
    // Past the image's end the file answers: it is placed where the reads have come to.
    int result = gSeek(file, gPosition);
    if (result == 0) result = gRead(file, buffer, size, done);
    if (result != 0) return result;
  }
  // Every byte of the input that falls into what was read replaces the image's byte.
  uint64_t from = gPosition;
  uint64_t to = gPosition + *done;
  gPosition = to;
  size_t taken = 0;
  for (const Region& region : gRegions) {
    if (taken >= gInputSize) break;
    uint64_t length = std::min<uint64_t>(region.size, gInputSize - taken);
    uint64_t start = std::max(from, region.offset);
    uint64_t end = std::min(to, region.offset + length);
    if (start < end) {
      memcpy(static_cast<uint8_t*>(buffer) + (start - from),
             gInput + taken + (start - region.offset), end - start);
    }
    taken += length;
  }
  for (const Patch& patch : gPatches) {
    uint64_t start = std::max(from, patch.offset);
    uint64_t end = std::min(to, patch.offset + patch.bytes.size());
    if (start < end) {
      memcpy(static_cast<uint8_t*>(buffer) + (start - from),
             patch.bytes.data() + (start - patch.offset), end - start);
    }
  }
  return 0;
}

uint32_t le(const uint8_t* bytes, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i)
    value = value << 8 | bytes[i];
  return value;
}

// The edits of the input's tail, one after the other: a kind byte, then for an even kind
// a FAT 1 entry (cluster, value: 32 bits each), for an odd kind bytes of a directory
// record (directory, record: 16 bits, offset in the record, count up to 16, the bytes).
void readEdits(const uint8_t* edits, size_t size) {
  gPatches.clear();
  size_t at = 0;
  while (at < size) {
    uint8_t kind = edits[at++];
    if (kind % 2 == 0) {
      if (size - at < 8) break;
      uint32_t cluster = le(edits + at, 4) % gFat1Entries;
      gPatches.push_back({gFat1Offset + uint64_t{cluster} * 4, {edits + at + 4, edits + at + 8}});
      at += 8;
    } else {
      if (size - at < 5) break;
      uint64_t directory = gDirectoryOffsets[edits[at] % gDirectoryOffsets.size()];
      uint32_t record = le(edits + at + 1, 2) % 4096;
      uint32_t offset = edits[at + 3] % 128;
      size_t count = std::min<size_t>({edits[at + 4] % 17u, 128 - offset, size - at - 5});
      at += 5;
      gPatches.push_back({directory + record * 128 + offset, {edits + at, edits + at + count}});
      at += count;
    }
  }
}

// The regions of the image and their content.
void findRegions(const image::DiskImage& disk, uint32_t mediaCluster, uint32_t databaseCluster,
                 uint64_t databaseSize) {
  gRegions = {
      {63 * SectorBytes, SectorBytes},
      {64 * SectorBytes, SectorBytes},
      {0, SectorBytes},
      {disk.fat1Start() * SectorBytes, disk.geometry().fat1Sectors * SectorBytes},
      {disk.fat2Start() * SectorBytes, disk.geometry().fat2Sectors * SectorBytes},
      {disk.fs1ClusterSector(1) * SectorBytes, 64 * 128},
      {disk.fs1ClusterSector(mediaCluster) * SectorBytes, 16 * 128},
      {disk.fs2ClusterSector(1) * SectorBytes, 8 * SectorBytes},
      {disk.fs2ClusterSector(databaseCluster) * SectorBytes, (databaseSize + 4095) / 4096 * 4096},
  };
  gFat1Offset = disk.fat1Start() * SectorBytes;
  gFat1Entries = disk.fs1ClusterCount();
  for (int i = 0; i < disk.directoryCount(); ++i)
    gDirectoryOffsets.push_back(uint64_t{disk.fs1ClusterSector(disk.clusterOf(i))} * SectorBytes);
  FILE* file = fopen(gImage.c_str(), "rb");
  gSeed.assign(1, 0);  // the options byte
  for (const Region& region : gRegions) {
    std::vector<uint8_t> bytes(region.size);
    fseeko(file, static_cast<off_t>(region.offset), SEEK_SET);
    size_t got = fread(bytes.data(), 1, bytes.size(), file);
    bytes.resize(got);
    gSeed.insert(gSeed.end(), bytes.begin(), bytes.end());
    gRegionBytes += got;
  }
  fclose(file);
}

// Reads the data of the image file (its holes are left out) into gExtents.
void keepImageInMemory() {
  int fd = open(gImage.c_str(), O_RDONLY);
  if (fd < 0) abort();
  off_t size = lseek(fd, 0, SEEK_END);
  gImageSize = static_cast<uint64_t>(size);
  off_t at = 0;
  while (at < size) {
    off_t data = lseek(fd, at, SEEK_DATA);
    if (data < 0) break;
    off_t hole = lseek(fd, data, SEEK_HOLE);
    if (hole < 0) hole = size;
    Extent extent{static_cast<uint64_t>(data),
                  std::vector<uint8_t>(static_cast<size_t>(hole - data))};
    if (pread(fd, extent.bytes.data(), extent.bytes.size(), data) !=
        static_cast<ssize_t>(extent.bytes.size()))
      abort();
    gExtents.push_back(std::move(extent));
    at = hole;
  }
  close(fd);
}

void applyOptions(uint8_t options) {
  settings.sortOrder = options & 1;
  settings.nameVariant = (options >> 1) & 1;
  settings.recorderType = (options >> 2) & 1;
  settings.hideTitleFolders = (options >> 3) & 1;
  settings.dateSource = (options >> 4) & 1;
  settings.showIdxFiles = (options >> 5) & 1;
  settings.keepPartNumberInFront = (options >> 6) & 1;
  settings.sizeUnit = (options >> 7) & 1 ? 3 : 0;
}

// Chooses every file and title folder of the tree, as double clicks do, then clears.
void chooseEveryFile() {
  std::vector<TreeItem> stack = {tree().root()};
  while (!stack.empty()) {
    TreeItem item = stack.back();
    stack.pop_back();
    for (TreeItem child = tree().firstChild(item); child != NoItem;
         child = tree().nextSibling(child)) {
      stack.push_back(child);
      tree().select(child);
      chooseByDoubleClick(false);
    }
  }
  clearChosen();
}

// Every file of the mounted disk's tree read at its start, its middle and its end.
void readTheMountedTree() {
  TargetTree target;
  if (buildTargetTree(false, &target) != 0) return;
  for (size_t i = 0; i < target.entries.size(); ++i) {
    if (target.entries[i].isFolder) continue;
    TargetFileIndex index;
    indexTargetFile(target, static_cast<int>(i), &index);
    uint8_t bytes[4096];
    for (uint64_t offset : {uint64_t{0}, index.size / 2, index.size > 100 ? index.size - 100 : 0}) {
      uint32_t done = 0;
      readTargetFile(index, offset, bytes, sizeof bytes, &done);
    }
  }
}

void extractEveryFile(const std::string& folder) {
  for (uint32_t i = 0; i < nodeStore.count && !diskLost(); ++i) {
    const CatalogueNode& node = nodeStore.nodes[i];
    uint16_t kind = node.info.kind;
    if (kind == KindFolder || kind == KindTitle || node.info.size > LargestExtracted) continue;
    std::string path = folder + "/" + std::to_string(i);
    if (openTargetFile(path.c_str()) != 0) continue;
    int result = extractFile(node.info, "", path.c_str());
    finishTarget(result == 0);
    std::error_code error;
    std::filesystem::remove(path, error);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  image::DiskImage disk = image::demoImage(image::Series::Other, 2);
  uint32_t mediaCluster = disk.clusterOf(1);
  mmedb::Database database = mmedb::demoDatabase(2);
  uint64_t databaseSize = mmedb::build(database).size();
  uint32_t databaseCluster = image::firstClusterOf(disk.fs2Records().front());
  gImage = (std::filesystem::temp_directory_path() /
            ("ravelin-fuzz-disk-" + std::to_string(getpid()) + ".img"))
               .string();
  if (disk.save(gImage) != 0) abort();
  atexit([] {
    std::error_code error;
    std::filesystem::remove(gImage, error);
  });
  findRegions(disk, mediaCluster, databaseCluster, databaseSize);
  keepImageInMemory();
  std::vector<uint8_t> series(gSeed);
  series[0] = 0x09;  // unsorted, without title folders
  // Edits: the first file of MEDIA's folder Music loops back to itself after a cluster,
  // and its record claims 2^42 bytes.
  std::vector<uint8_t> looping(gSeed);
  uint32_t song = image::firstClusterOf(disk.records(2)[2]);
  auto put = [&](uint64_t value, int count) {
    for (int i = 0; i < count; ++i)
      looping.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  looping.push_back(0);
  put(song + 1, 4);
  put(song, 4);
  looping.push_back(1);
  looping.push_back(2);  // Music
  put(2, 2);             // its first file's record
  looping.push_back(104);
  looping.push_back(8);
  put(uint64_t{1} << 42, 8);
  writeSeedsIfAsked("disk", {gSeed, series, {0x02}, looping});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  resetFuzzRun();
  std::string folder = fuzzFolder();
  posixSetDrives({gImage});
  gOpenDrive = sys.openDrive;
  gSeek = sys.seekFile;
  gRead = sys.readFile;
  sys.openDrive = openDrive;
  sys.seekFile = seekDrive;
  sys.readFile = readDrive;
  sys.dataRange = allDataRange;
  useFuzzClock();
  gDrive = NoHandle;
  applyOptions(size > 0 ? data[0] : 0);
  gInput = size > 0 ? data + 1 : data;
  gInputSize = size > 0 ? size - 1 : 0;
  gPatches.clear();
  if (gInputSize > gRegionBytes) {
    readEdits(gInput + gRegionBytes, gInputSize - gRegionBytes);
    gInputSize = gRegionBytes;
  }

  if (scanDisk() == 0) {
    chooseEveryFile();
    OccupancyMap map;
    if (countOccupancyMap(&map, 400, 300) == 0) {
      MapLegend legend;
      buildMapLegend(map, &legend);
      releaseOccupancyMap(&map);
    }
    writeCatalogueTo((folder + "/catalogue.txt").c_str());
    extractEveryFile(folder);
    readTheMountedTree();
  }
  // What the input made is released now, not by the next input: libFuzzer runs an input
  // again to look for leaks whenever it frees less than it took.
  resetFuzzRun();
  return 0;
}
