// copy_bench: copies one recording of more than 2 GiB off a recorder disk image with
// the copy engine (extractFile through the real system table, with the single
// progress dialog's hooks), the same as a rescue copy (copy --rescue: the disk has no
// bad sector, so it should take as long), and the same bytes with dd bs=512K, in the
// same run, and prints the times and their ratios.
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

#include "app/progress_dialogs.h"
#include "base/boxes.h"
#include "base/messages.h"
#include "base/progress.h"
#include "catalogue/node_store.h"
#include "copy/copy_options.h"
#include "copy/extract.h"
#include "copy/rescue.h"
#include "disk/fat.h"
#include "disk/recorder_disk.h"
#include "platform/system.h"
#include "platform/system_posix.h"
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

// Every copy starts from the same state: no copy on the disk, nothing left to write.
std::vector<std::string> gOutputs;
void settle() {
  for (const std::string& out : gOutputs)
    std::filesystem::remove(out);
  sync();
}

Timing engineCopy(const NodeInfo& info, const std::string& out, bool rescue) {
  settle();
  copyOptions.rescue = rescue;
  resetRescueReport();
  double cpu = cpuSeconds(RUSAGE_SELF);
  Clock::time_point start = Clock::now();
  if (openTargetFile(out.c_str()) != 0) {
    fprintf(stderr, "cannot create %s\n", out.c_str());
    exit(1);
  }
  installCopyProgress(&singleProgressHooks);
  int result = extractFile(info, messageText(MsgCopyingFile), out.c_str());
  if (finishTarget(result == 0) != 0) result = -1;
  if (rescue && result == 0 && finishRescueFile(out.c_str()) != 0) result = -1;
  singleProgressHooks.endFile();
  Timing timing = {secondsSince(start), cpuSeconds(RUSAGE_SELF) - cpu};
  if (result != 0 || !damagedCopies().empty()) {
    fprintf(stderr, "the engine's copy failed or found holes\n");
    exit(1);
  }
  return timing;
}

Timing ddCopy(const std::string& imagePath, uint64_t offset, uint64_t size,
              const std::string& out) {
  settle();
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

double medianOf(std::vector<double> values) {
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
  std::string rescueOut = folder + "/rescue.vro";
  std::string ddOut = folder + "/dd.vro";
  gOutputs = {engineOut, rescueOut, ddOut};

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
  // The progress dialogs count every cluster as in the program; nothing is drawn.
  setProgressView(nullptr);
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
  enum Kind { Engine, Rescue, Dd, KindCount };
  const char* const names[KindCount] = {"ravelin", "rescue", "dd"};
  std::vector<double> times[KindCount];
  std::vector<double> cpu[KindCount];
  for (int round = 0; round < rounds; ++round) {
    // Each kind goes first, second and third in turn.
    printf("round %-2d        ", round + 1);
    for (int i = 0; i < KindCount; ++i) {
      auto kind = static_cast<Kind>((round + i) % KindCount);
      Timing timing = kind == Dd       ? ddCopy(imagePath, offset, size, ddOut)
                      : kind == Engine ? engineCopy(info, engineOut, false)
                                       : engineCopy(info, rescueOut, true);
      times[kind].push_back(timing.wall);
      cpu[kind].push_back(timing.cpu);
    }
    for (int kind = 0; kind < KindCount; ++kind)
      printf(" %s %.3f s (cpu %.3f s)%s", names[kind], times[kind].back(), cpu[kind].back(),
             kind + 1 < KindCount ? "," : "\n");
    fflush(stdout);
  }
  // One more copy of each engine kind, checked byte for byte against the recording.
  for (bool rescue : {false, true}) {
    const std::string& out = rescue ? rescueOut : engineOut;
    engineCopy(info, out, rescue);
    if (!holdsPattern(out, seed, size)) {
      fprintf(stderr, "the copies differ from the recording\n");
      return 1;
    }
  }
  double median[KindCount];
  double best[KindCount];
  for (int kind = 0; kind < KindCount; ++kind) {
    median[kind] = medianOf(times[kind]);
    best[kind] = *std::min_element(times[kind].begin(), times[kind].end());
  }
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  printf("bytes            %llu\n", static_cast<unsigned long long>(size));
  printf("ravelin          %.3f s median (%.0f MiB/s)\n", median[Engine],
         size / median[Engine] / 1048576.0);
  printf("ravelin --rescue %.3f s median (%.0f MiB/s)\n", median[Rescue],
         size / median[Rescue] / 1048576.0);
  printf("dd bs=512K       %.3f s median (%.0f MiB/s)\n", median[Dd],
         size / median[Dd] / 1048576.0);
  printf("best             ravelin %.3f s, rescue %.3f s, dd %.3f s\n", best[Engine], best[Rescue],
         best[Dd]);
  printf("ratio            %.3f (ravelin/dd), %.3f (rescue/ravelin), best of %d rounds each\n",
         best[Engine] / best[Dd], best[Rescue] / best[Engine], rounds);
  printf("median ratio     %.3f (ravelin/dd), %.3f (rescue/ravelin) wall; %.3f, %.3f processor\n",
         median[Engine] / median[Dd], median[Rescue] / median[Engine],
         medianOf(cpu[Engine]) / medianOf(cpu[Dd]), medianOf(cpu[Rescue]) / medianOf(cpu[Engine]));
  printf("peak memory      %ld KiB\n", usage.ru_maxrss);
  settle();
  std::filesystem::remove(imagePath);
  return 0;
}
