// recover_bench: the search of recovery on a 2 TB disk (4,096,000 FS1 clusters, a sparse
// image) whose free clusters hold 40 deleted recordings of 39 clusters and a few packs
// each, every one's clock from 0 (the hard case: the clock alone tells none apart),
// spread over the disk in pairs: the first of a pair was written around the second, which
// was deleted later (its first 2 to 21 clusters, the other's 40, then the rest of its
// own), so that clusters of the same clock lie a few clusters apart. Every recording must come back
// alone, named by its record, whole, its clusters those it was laid in. Reported: the
// search's time, the bytes read and their speed, clusters per second, the peak memory,
// and dd's speed over the same bytes of the image (the recordings' clusters, read in
// one dd each), the page cache dropped before each where the system lets the bench
// (run as root). The image is written by a child process, so the peak is the search's own.
//   recover_bench [FOLDER]   (default: the temporary folder)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/messages.h"
#include "base/progress.h"
#include "catalogue/directory_scan.h"
#include "disk/recorder_disk.h"
#include "platform/system.h"
#include "platform/system_posix.h"
#include "recover/recovery.h"
#include "tests/support/image_recovery.h"

namespace {

constexpr uint64_t Cluster = 524288;
constexpr int Recordings = 40;
constexpr uint32_t ClustersEach = 40;

// Clusters of the first of pair p before the second's: 2 to 21, so that the first's
// continuation behind the second is the only one of its clock.
uint32_t outerBefore(int pair) {
  return 2 + static_cast<uint32_t>(pair);
}

// The clusters of recording r: each pair at its own place of the disk, the second
// recording of it inside the first.
std::vector<uint32_t> clustersOf(int r) {
  std::vector<uint32_t> clusters;
  uint32_t base = 1000 + static_cast<uint32_t>(r / 2) * 200000;
  for (uint32_t k = 0; k < ClustersEach; ++k) {
    if (r % 2 != 0) {
      clusters.push_back(base + outerBefore(r / 2) + k);
    } else {
      clusters.push_back(k < outerBefore(r / 2) ? base + k : base + ClustersEach + k);
    }
  }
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

// Drops the page cache, so that the search and dd read the image itself: true when the
// system let it (root only).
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

// dd over the recordings' clusters of the image: its seconds.
double ddSeconds(const std::string& path, uint32_t dataStart) {
  auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < Recordings; ++r) {
    std::vector<uint32_t> clusters = clustersOf(r);
    if (r % 2 != 0) continue;  // a pair's clusters lie together: one dd reads both
    uint64_t first = dataStart + uint64_t{clusters.front() - 1} * 1024;
    std::string command = "dd if=" + path +
                          " of=/dev/null bs=512K status=none skip=" + std::to_string(first / 1024) +
                          " count=" + std::to_string(2 * ClustersEach);
    if (system(command.c_str()) != 0) return -1;
  }
  return since(start);
}

}  // namespace

int main(int argc, char** argv) {
  std::string path =
      (std::filesystem::path(argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string()) /
       "recover_bench.img")
          .string();
  pid_t writer = fork();
  if (writer == 0) _exit(writeImage(path) == 0 ? 0 : 1);
  int status = 0;
  waitpid(writer, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "recover_bench: cannot write %s\n", path.c_str());
    return 1;
  }

  initSystem();
  posixSetDrives({path});
  initLocaleDefault();
  if (scanDisk() != 0) {
    fprintf(stderr, "recover_bench: the scan failed\n");
    return 1;
  }
  bool cold = dropPageCache();
  auto start = std::chrono::steady_clock::now();
  RecoveryList list;
  findRecoveries("Searching", &list);
  double seconds = since(start);
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);

  // Every recording alone, named, whole, in the clusters it was laid in.
  int right = 0;
  for (int r = 0; r < Recordings; ++r) {
    for (const RecoveredItem& item : list.items) {
      if (item.firstCluster == clustersOf(r).front() && item.startPack == 0 && item.complete &&
          item.recordSize == sizeOf(r) && itemClusters(item) == clustersOf(r)) {
        ++right;
      }
    }
  }
  if (cold) cold = dropPageCache();
  double dd = ddSeconds(path, recorderDisk.fs1DataStart);
  std::filesystem::remove(path);
  double dataMiB = Recordings * ClustersEach * Cluster / 1048576.0;

  printf("clusters looked at: %u (%u holes of the image), candidates: %u\n", list.searched,
         list.holes, list.candidates);
  printf("recordings whole, named and in their own clusters: %d of %d (items: %zu)\n", right,
         Recordings, list.items.size());
  printf("search: %.2f s; %.1f MiB read, %.1f MiB/s over the bytes read; %.0f clusters/s\n",
         seconds, list.bytesRead / 1048576.0, list.bytesRead / 1048576.0 / seconds,
         list.searched / seconds);
  if (dd > 0)
    printf("dd of the recordings' %.1f MiB of the same image: %.2f s, %.1f MiB/s\n", dataMiB, dd,
           dataMiB / dd);
  printf("page cache: %s\n",
         cold ? "dropped before the search and before dd" : "as it was (only root can drop it)");
  printf("peak memory: %.1f MiB\n", usage.ru_maxrss / 1024.0);
  return right == Recordings && list.items.size() == Recordings ? 0 : 1;
}
