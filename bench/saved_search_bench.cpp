// saved_search_bench: what it costs to check a saved search before it is used again, on
// a 2 TB disk (4,096,000 FS1 clusters, a sparse image) whose free clusters hold 40
// deleted recordings of 50 clusters each, against the search that made it. Reported:
// the search's time and bytes read; reading the first and last packs of every cluster
// of the items for the saved file; and the check of the saved search the next time (the
// disk's key, the directories and those packs read again), its time, its bytes and its
// share of the search's; each with the page cache dropped before it where the system
// lets the bench (run as root). The image is written by a child process.
//   saved_search_bench [FOLDER]   (default: the temporary folder)
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/messages.h"
#include "catalogue/directory_scan.h"
#include "platform/system.h"
#include "platform/system_posix.h"
#include "recover/item_packs.h"
#include "recover/recovery.h"
#include "recover/saved_search.h"
#include "tests/support/image_recovery.h"

namespace {

constexpr uint64_t Cluster = 524288;
constexpr int Recordings = 40;
constexpr uint32_t ClustersEach = 50;

std::vector<uint32_t> clustersOf(int r) {
  std::vector<uint32_t> clusters;
  uint32_t base = 1000 + static_cast<uint32_t>(r) * 100000;
  for (uint32_t k = 0; k < ClustersEach; ++k)
    clusters.push_back(base + k);
  return clusters;
}

uint64_t sizeOf(int r) {
  return uint64_t{ClustersEach - 1} * Cluster + (10 + static_cast<uint64_t>(r)) * 2048;
}

int writeImage(const std::string& path) {
  image::Geometry geometry;
  geometry.fat1Sectors = 32000;  // 4,096,000 clusters: 2 TB
  image::DiskImage disk(image::Series::Other, geometry);
  disk.addFolder(image::DiskImage::Root, "MEDIA");
  image::RecorderScene scene(disk);
  for (int r = 0; r < Recordings; ++r) {
    scene.writeStream(clustersOf(r), image::packStream(sizeOf(r), 0, static_cast<uint64_t>(r)));
    char name[16];
    snprintf(name, sizeof name, "0000R%03d", r);
    scene.deletedRecord(name, "str", sizeOf(r),
                        image::Stamp{2008, 1, static_cast<uint8_t>(1 + r % 28), 20, 0, 0});
  }
  return disk.save(path);
}

// Drops the page cache, so that the reads reach the image itself: true when the system
// let it (root only).
bool dropPageCache() {
  sync();
  FILE* control = fopen("/proc/sys/vm/drop_caches", "w");
  if (!control) return false;
  bool dropped = fputs("3\n", control) >= 0;
  return fclose(control) == 0 && dropped;
}

double since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The bytes the program asks of every file, the saved search's own included.
int (*gRead)(OsHandle, void*, uint32_t, uint32_t*) = nullptr;
uint64_t gBytes = 0;
int countedRead(OsHandle file, void* buffer, uint32_t size, uint32_t* done) {
  gBytes += size;
  return gRead(file, buffer, size, done);
}

std::string gConfig;
int benchConfigPath(char* out, size_t size, bool) {
  snprintf(out, size, "%s", gConfig.c_str());
  return 0;
}

struct Measure {
  double seconds = 0;
  uint64_t bytes = 0;
};

template <typename Work>
Measure measure(bool cold, Work work) {
  if (cold) dropPageCache();
  gBytes = 0;
  auto start = std::chrono::steady_clock::now();
  work();
  return {since(start), gBytes};
}

void print(const char* what, const Measure& m) {
  printf("%-44s %8.3f s  %10.1f MiB\n", what, m.seconds, m.bytes / 1048576.0);
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path folder(argc > 1 ? argv[1]
                                        : std::filesystem::temp_directory_path().string());
  std::string path = (folder / "saved_search_bench.img").string();
  gConfig = (folder / "saved_search_bench.conf").string();
  pid_t writer = fork();
  if (writer == 0) _exit(writeImage(path) == 0 ? 0 : 1);
  int status = 0;
  waitpid(writer, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "saved_search_bench: cannot write %s\n", path.c_str());
    return 1;
  }

  initSystem();
  posixSetDrives({path});
  sys.configPath = benchConfigPath;
  gRead = sys.readFile;
  sys.readFile = countedRead;
  initLocaleDefault();
  if (scanDisk() != 0) {
    fprintf(stderr, "saved_search_bench: the scan failed\n");
    return 1;
  }
  bool cold = dropPageCache();
  RecoveryList list;
  Measure search = measure(cold, [&] { findRecoveries("Searching", &list); });
  PackReading hashed = PacksAborted;
  Measure packs = measure(cold, [&] { hashed = hashItemPacks(&list, "Searching"); });
  RecoveryRecords records;
  SearchKey key;
  if (hashed != PacksRead || prepareRecoveryDisk(&records, nullptr) != 0 ||
      searchKey(records, &key) != 0 || saveSearch(key, list) != 0) {
    fprintf(stderr, "saved_search_bench: the search could not be saved\n");
    return 1;
  }
  RecoveryList again;
  SavedSearch state = SavedSearchNone;
  Measure check = measure(
      cold, [&] { state = runRecoverySearch("Searching", false, &again, nullptr, nullptr); });
  std::filesystem::remove(path);
  std::filesystem::remove(savedSearchPath(key.disk));

  uint64_t clusters = 0;
  for (const RecoveredItem& item : list.items)
    clusters += item.clusterCount;
  printf("items: %zu, their clusters: %llu; clusters looked at: %u\n", list.items.size(),
         static_cast<unsigned long long>(clusters), list.searched);
  print("search:", search);
  print("packs of the items read for the saved file:", packs);
  print("saved search checked and used again:", check);
  printf(
      "check against the search: %.2f%% of its time, %.2f%% of its bytes; %.1f us and "
      "%.0f bytes a cluster of the items\n",
      100 * check.seconds / search.seconds, 100.0 * check.bytes / search.bytes,
      1e6 * check.seconds / static_cast<double>(clusters),
      static_cast<double>(check.bytes) / static_cast<double>(clusters));
  printf("page cache: %s\n", cold ? "dropped before each" : "as it was (only root can drop it)");
  return state == SavedSearchUsed && again.items.size() == list.items.size() ? 0 : 1;
}
