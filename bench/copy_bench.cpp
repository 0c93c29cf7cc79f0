// copy_bench: copies one recording of more than 2 GiB off a recorder disk image with
// the copy engine (extractFile through the real system table, with the single
// progress dialog's hooks) and the same bytes with dd bs=512K, in the same run, and
// prints both times and their ratio.
//   copy_bench [FOLDER] [--rounds N] [--size BYTES]
// FOLDER (default: the temporary folder) holds the sparse image and both copies; it
// needs three times the size free. Before every timed copy both copies are deleted and
// the disk synced. On a shared or virtual machine single copies vary a lot (page
// allocation, other work); the ratio is taken from the best copy of each kind, the
// medians are printed beside it.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catalogue/node_store.h"
#include "copy/extract.h"
#include "copy/progress.h"
#include "disk/fat.h"
#include "disk/recorder_disk.h"
#include "platform/system.h"
#include "platform/system_posix.h"
#include "settings/messages.h"
#include "shell/boxes.h"
#include "tests/support/image_builder.h"

namespace {

using Clock = std::chrono::steady_clock;

int printBox(BoxKind, const char* caption, const char* text) {
  fprintf(stderr, "%s: %s\n", caption, text);
  return AnswerNo;
}
const BoxesView gBoxes = {printBox};

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Processor time (user and system) of this process or of its finished children.
double cpuSeconds(int who) {
  struct rusage usage;
  getrusage(who, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Timing {
  double wall;
  double cpu;
};

// Reads the file once so that both copies start from the same cache state.
void readThrough(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> buffer(1 << 20);
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
  }
}

bool holdsPattern(const std::string& path, uint64_t seed, uint64_t size) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> got(1 << 20);
  std::vector<uint8_t> want(1 << 20);
  uint64_t offset = 0;
  while (in.read(reinterpret_cast<char*>(got.data()), static_cast<std::streamsize>(got.size())) ||
         in.gcount() > 0) {
    auto n = static_cast<size_t>(in.gcount());
    image::fillPattern(seed, offset, want.data(), n);
    if (memcmp(got.data(), want.data(), n) != 0) return false;
    offset += n;
  }
  return offset == size;
}

// Both copies start from the same state: no copy on the disk, nothing left to write.
std::string gEngineOut;
std::string gDdOut;
void settle(const std::string&) {
  std::filesystem::remove(gEngineOut);
  std::filesystem::remove(gDdOut);
  sync();
}

Timing engineCopy(const NodeInfo& info, const std::string& out) {
  settle(out);
  double cpu = cpuSeconds(RUSAGE_SELF);
  Clock::time_point start = Clock::now();
  if (openTargetFile(out.c_str()) != 0) {
    fprintf(stderr, "cannot create %s\n", out.c_str());
    exit(1);
  }
  installCopyProgress(&singleProgressHooks);
  int result = extractFile(info, messageText(24), out.c_str());
  if (finishTarget(result == 0) != 0) result = -1;
  singleProgressHooks.endFile();
  Timing timing = {secondsSince(start), cpuSeconds(RUSAGE_SELF) - cpu};
  if (result != 0) {
    fprintf(stderr, "the engine's copy failed\n");
    exit(1);
  }
  return timing;
}

Timing ddCopy(const std::string& imagePath, uint64_t offset, uint64_t size,
              const std::string& out) {
  settle(out);
  std::string command = "dd if='" + imagePath + "' of='" + out +
                        "' bs=512K iflag=skip_bytes,count_bytes skip=" + std::to_string(offset) +
                        " count=" + std::to_string(size) + " status=none";
  double cpu = cpuSeconds(RUSAGE_CHILDREN);
  Clock::time_point start = Clock::now();
  int status = system(command.c_str());
  Timing timing = {secondsSince(start), cpuSeconds(RUSAGE_CHILDREN) - cpu};
  if (status != 0) {
    fprintf(stderr, "dd failed\n");
    exit(1);
  }
  return timing;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = std::filesystem::temp_directory_path() / "ravelin-bench";
  int rounds = 11;
  uint64_t size = (uint64_t{2} << 30) + 12345;  // 2 GiB and a part of a cluster
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = atoi(argv[++i]);
    } else if (strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
      size = strtoull(argv[++i], nullptr, 10);
    } else {
      folder = argv[i];
    }
  }
  std::filesystem::create_directories(folder);
  std::string imagePath = folder + "/recorder.img";
  std::string engineOut = folder + "/ravelin.vro";
  std::string ddOut = folder + "/dd.vro";
  gEngineOut = engineOut;
  gDdOut = ddOut;

  // The image: one recording in FS1's root, its pattern written.
  image::Geometry geometry;
  uint64_t clusters = size / LargeClusterSize + 2;
  geometry.fat1Sectors = static_cast<uint32_t>(clusters / 128 + 2);
  image::DiskImage disk(image::Series::Other, geometry);
  const uint64_t seed = 2024;
  uint32_t first = disk.addFile(image::DiskImage::Root, "0000A1B2", "str", size,
                                image::Stamp{2008, 3, 15, 20, 15, 0}, seed);
  Clock::time_point built = Clock::now();
  if (disk.save(imagePath) != 0) {
    fprintf(stderr, "cannot write %s\n", imagePath.c_str());
    return 1;
  }
  printf("image            %s (%.1f s to write)\n", imagePath.c_str(), secondsSince(built));

  initSystem();
  selectCatalogue(CatalogueEnglish);
  setBoxesView(&gBoxes);
  posixSetDrives({imagePath});
  if (findRecorderDisk() != 0 || loadFat1() != 0) return 1;
  NodeInfo info;
  memset(&info, 0, sizeof info);
  info.kind = KindFile;
  info.firstCluster = first;
  info.size = size;
  info.year = 2008;
  info.month = 3;
  info.day = 15;
  info.hour = 20;
  info.minute = 15;
  uint64_t offset = uint64_t{disk.fs1ClusterSector(first)} * SectorSize;

  readThrough(imagePath);
  std::vector<double> engineTimes;
  std::vector<double> ddTimes;
  std::vector<double> engineCpu;
  std::vector<double> ddCpu;
  for (int round = 0; round < rounds; ++round) {
    // Each goes first in every other round.
    Timing engine{};
    Timing copied{};
    if (round % 2 == 0) {
      engine = engineCopy(info, engineOut);
      copied = ddCopy(imagePath, offset, size, ddOut);
    } else {
      copied = ddCopy(imagePath, offset, size, ddOut);
      engine = engineCopy(info, engineOut);
    }
    engineTimes.push_back(engine.wall);
    ddTimes.push_back(copied.wall);
    engineCpu.push_back(engine.cpu);
    ddCpu.push_back(copied.cpu);
    printf("round %-2d         ravelin %.3f s (cpu %.3f s), dd %.3f s (cpu %.3f s)\n", round + 1,
           engine.wall, engine.cpu, copied.wall, copied.cpu);
    fflush(stdout);
  }
  // One more copy, checked byte for byte against the recording.
  engineCopy(info, engineOut);
  if (!holdsPattern(engineOut, seed, size)) {
    fprintf(stderr, "the copies differ from the recording\n");
    return 1;
  }
  double engine = median(engineTimes);
  double dd = median(ddTimes);
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  printf("bytes            %llu\n", static_cast<unsigned long long>(size));
  printf("ravelin          %.3f s median (%.0f MiB/s)\n", engine, size / engine / 1048576.0);
  printf("dd bs=512K       %.3f s median (%.0f MiB/s)\n", dd, size / dd / 1048576.0);
  double bestEngine = *std::min_element(engineTimes.begin(), engineTimes.end());
  double bestDd = *std::min_element(ddTimes.begin(), ddTimes.end());
  printf("best             ravelin %.3f s, dd %.3f s\n", bestEngine, bestDd);
  printf("ratio            %.3f (ravelin/dd, best of %d rounds each)\n", bestEngine / bestDd,
         rounds);
  printf("median ratio     %.3f (wall), %.3f (processor)\n", engine / dd,
         median(engineCpu) / median(ddCpu));
  printf("peak memory      %ld KiB\n", usage.ru_maxrss);
  std::filesystem::remove(engineOut);
  std::filesystem::remove(ddOut);
  std::filesystem::remove(imagePath);
  return 0;
}
