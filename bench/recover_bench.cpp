// recover_bench: the candidate scan of recovery on a 2 TB disk (4,096,000 FS1 clusters,
// a sparse image) whose free clusters hold 40 deleted recordings of 1,000 clusters each,
// spread over the disk: the time of the scan and of the whole search, the bytes read
// and their speed, clusters per second, and the peak memory. The image is written by a
// child process, so the peak is the search's own.
//   recover_bench [FOLDER]   (default: the temporary folder)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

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
constexpr uint32_t ClustersEach = 1000;

// The disk: a root with MEDIA, and the recordings' first and last packs in their
// clusters (what the scan reads of them), each recording under a deleted record.
int writeImage(const std::string& path) {
  image::Geometry geometry;
  geometry.fat1Sectors = 32000;  // 4,096,000 clusters: 2 TB, with FS2 behind FS1 below 2^32 sectors
  image::DiskImage disk(image::Series::Other, geometry);
  disk.addFolder(image::DiskImage::Root, "MEDIA");
  const uint64_t ticks = Cluster * 27000000 / (uint64_t{image::DvdMuxRate} * 50);
  for (int r = 0; r < Recordings; ++r) {
    uint32_t base = 1000 + static_cast<uint32_t>(r) * 100000;
    for (uint32_t k = 0; k < ClustersEach; ++k) {
      std::vector<uint8_t> pack =
          image::packStream(2048, k * ticks, static_cast<uint64_t>(r), image::DvdMuxRate);
      uint64_t offset = uint64_t{disk.fs1ClusterSector(base + k)} * 512;
      disk.patch(offset, pack);
      image::putPackHeader(pack.data(), k * ticks + ticks - ticks / 256, image::DvdMuxRate);
      disk.patch(offset + Cluster - 2048, pack);
    }
    image::Record record;
    char name[32];
    snprintf(name, sizeof name, "0000R%03d", r);
    image::putName(record, image::Series::Other, image::utf16(name), u"str");
    image::putKind(record, 0x20);
    image::putSize(record, uint64_t{ClustersEach} * Cluster);
    record.bytes[1] = 0xE5;
    disk.addRecord(image::DiskImage::Root, record);
  }
  return disk.save(path);
}

double since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
  auto start = std::chrono::steady_clock::now();
  RecoveryList list;
  findRecoveries("Searching", &list);
  double seconds = since(start);
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  std::filesystem::remove(path);

  printf("free clusters looked at: %u, of them candidates: %u\n", list.searched, list.candidates);
  printf("recordings found: %zu (%d expected)\n", list.items.size(), Recordings);
  printf("search: %.2f s; %.1f MiB read, %.1f MiB/s over the bytes read; %.0f clusters/s\n",
         seconds, list.bytesRead / 1048576.0, list.bytesRead / 1048576.0 / seconds,
         list.searched / seconds);
  printf("peak memory: %.1f MiB\n", usage.ru_maxrss / 1024.0);
  return list.items.size() == Recordings ? 0 : 1;
}
