// Scans a recorder disk of 16,000 catalogue entries and reports the time of a scan and
// the peak memory of the process.
//   scan_bench [IMAGE]   (default: a temporary image, removed afterwards)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_disk.h"
#include "catalogue/node_store.h"
#include "disk/directory_scan.h"
#include "disk/recorder_disk.h"
#include "platform/system.h"
#include "platform/system_posix.h"
#include "settings/messages.h"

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
  if (argc <= 1) std::filesystem::remove(path);
  return 0;
}
