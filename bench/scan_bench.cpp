// Scans a recorder disk of 16,000 catalogue entries and reports the time of a scan and
// the peak memory of the process; then a disk of the largest table (4,194,304 clusters)
// whose 2,000 root files have chains that loop, a scan that must cost what the files
// hold, not the table's size for each of them.
//   scan_bench [IMAGE]   (default: a temporary image, removed afterwards)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/messages.h"
#include "bench/bench_disk.h"
#include "catalogue/directory_scan.h"
#include "catalogue/node_store.h"
#include "disk/fat.h"
#include "disk/recorder_disk.h"
#include "platform/system.h"
#include "platform/system_posix.h"

int main(int argc, char** argv) {
  std::string path =
      argc > 1 ? argv[1] : (std::filesystem::temp_directory_path() / "scan_bench.img").string();
  image::DiskImage disk = sixteenThousandEntries();
  if (disk.save(path) != 0) {
    fprintf(stderr, "scan_bench: cannot write %s\n", path.c_str());
    return 1;
  }

  initSystem();
  posixSetDrives({path});
  initLocaleDefault();
  const int runs = 5;
  double best = 1e9;
  double total = 0;
  for (int run = 0; run < runs; ++run) {
    resetRecorderDisk();
    auto start = std::chrono::steady_clock::now();
    if (scanDisk() != 0) {
      fprintf(stderr, "scan_bench: the scan failed\n");
      return 1;
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best = seconds < best ? seconds : best;
    total += seconds;
  }
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  printf("entries in the catalogue: %u\n", nodeStore.count);
  printf("scan time: best %.3f s, mean %.3f s over %d runs\n", best, total / runs, runs);
  printf("peak memory: %.1f MiB\n", usage.ru_maxrss / 1024.0);

  // Looping chains on the largest table. FS1 is declared small, so the image stays small.
  image::Geometry large;
  large.fat1Sectors = 32768;
  large.fs1TotalSectors = 200000;
  image::DiskImage loops(image::Series::Other, large);
  for (int i = 0; i < 2000; ++i) {
    char name[16];
    snprintf(name, sizeof name, "%04X%04X", 0, i);
    uint32_t first = loops.addFile(image::DiskImage::Root, name, "str", 524288 * 3, {}, 0,
                                   image::Content::Sparse);
    loops.setFat1(first + 2, first);
  }
  std::string loopsPath = path + ".loops";
  if (loops.save(loopsPath) != 0) {
    fprintf(stderr, "scan_bench: cannot write %s\n", loopsPath.c_str());
    return 1;
  }
  posixSetDrives({loopsPath});
  resetRecorderDisk();
  auto start = std::chrono::steady_clock::now();
  if (scanDisk() != 0) {
    fprintf(stderr, "scan_bench: the scan of looping chains failed\n");
    return 1;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  printf("scan of 2,000 looping chains on a table of 4,194,304 clusters: %.3f s\n", seconds);
  std::filesystem::remove(loopsPath);
  if (argc <= 1) std::filesystem::remove(path);
  return 0;
}
