// hostile_bench: damaged and hostile disks as the ravelin command meets them: the time
// and the peak memory of every command on each, and of the mount with ten files open.
//   hostile_bench [FOLDER]   (default: the temporary folder; the images are sparse)
// The disks:
// - loops: a 2 TB disk (4,096,000 FS1 clusters) whose FAT 1 is one cycle through
//   every cluster but the root's, in a scrambled order (no two clusters of the cycle
//   follow each other on the disk); 100 root files each claim 2^42 bytes and start at
//   100 places along the cycle. The mount is measured with ten of them open, each read
//   at its start, its middle and its end (the cycle's last byte): its peak memory must
//   stay under 64 MiB.
// - fat2: a disk whose boot sector 64 declares a FAT 2 of 4,000,000 sectors (2 GB).
// - ends: a 2 TB disk whose FAT 1 is 4,095,998 end marks, a chain of one cluster in
//   every cluster (carved as free clusters are), none of them holding a pack; and fan-in: a 2 TB
//   disk whose clusters all name one cluster. ravelin recover --rescan on each must end within 30 s
//   and 128 MiB.
// Each command is one run of the ravelin command; its peak memory is the child's
// maximum resident size.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/image_builder.h"
#include "tests/support/mount_table.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint32_t LoopClusters = 4096000;

void putLe32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The clusters of the cycle, and the bytes it gives.
constexpr uint32_t CycleClusters = LoopClusters - 2;
constexpr uint64_t CycleBytes = uint64_t{CycleClusters} * 524288;
constexpr uint64_t MountPeakLimitKiB = 64 * 1024;

// The 2 TB disk of one scrambled cycle. FAT 1 is written whole as one patch over the
// table.
image::DiskImage loopingDisk() {
  image::Geometry geometry;
  geometry.fat1Sectors = LoopClusters / 128;
  image::DiskImage disk(image::Series::Other, geometry);
  std::vector<uint32_t> cycle(CycleClusters);
  for (uint32_t k = 0; k < CycleClusters; ++k)
    cycle[k] = 2 + k;
  std::shuffle(cycle.begin(), cycle.end(), std::mt19937(2024));
  std::vector<uint8_t> table(uint64_t{geometry.fat1Sectors} * 512, 0);
  putLe32(table, 0, 0x00FFFFF8);
  putLe32(table, 4, 0);  // the root has one cluster
  for (uint32_t k = 0; k < CycleClusters; ++k)
    putLe32(table, uint64_t{cycle[k]} * 4, cycle[(k + 1) % CycleClusters]);
  disk.patch(uint64_t{disk.fat1Start()} * 512, table);
  for (int i = 0; i < 100; ++i) {
    image::Record record;
    char name[16];
    snprintf(name, sizeof name, "%04X%04X", 0, i);
    image::putName(record, image::Series::Other, image::utf16(name), u"str");
    image::putKind(record, 0x20);
    image::putFirstCluster(record, cycle[static_cast<uint32_t>(i) * (CycleClusters / 100)]);
    image::putSize(record, uint64_t{1} << 42);
    image::putStamp(record, image::Stamp{});
    disk.addRecord(image::DiskImage::Root, record);
  }
  return disk;
}

image::DiskImage largeFat2Disk() {
  image::Geometry geometry;
  geometry.fat2Sectors = 4000000;
  image::DiskImage large(image::Series::Other, geometry);
  int media = large.addFolder(image::DiskImage::Root, "MEDIA");
  large.addFile(media, "Film", "avi", 3 * 524288);
  return large;
}

// The 2 TB disk whose FAT 1 is every cluster's end mark, or every cluster naming the
// same one (a fan-in of 4 million chains).
image::DiskImage hostileTableDisk(bool fanIn) {
  image::Geometry geometry;
  geometry.fat1Sectors = LoopClusters / 128;
  image::DiskImage disk(image::Series::Other, geometry);
  std::vector<uint8_t> table(uint64_t{geometry.fat1Sectors} * 512, 0);
  putLe32(table, 0, 0x00FFFFF8);
  putLe32(table, 4, 0);
  for (uint32_t k = 2; k < LoopClusters; ++k)
    putLe32(table, uint64_t{k} * 4, fanIn && k != 2 ? 2 : 0x0FFFFFFF);
  disk.patch(uint64_t{disk.fat1Start()} * 512, table);
  return disk;
}

constexpr double RecoverSecondsLimit = 30;
constexpr double RecoverPeakLimitMiB = 128;

struct Run {
  double seconds = 0;
  double peakMiB = 0;
  int status = -1;
};

// The ravelin command started with its output thrown away, or written to output.
pid_t startRavelin(const std::vector<std::string>& arguments, const std::string& output = "") {
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    int out = output.empty() ? null : open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(out, 1);
    dup2(null, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(RAVELIN_BINARY));
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(RAVELIN_BINARY, argv.data());
    _exit(127);
  }
  return pid;
}

// One run of the ravelin command.
Run ravelin(const std::vector<std::string>& arguments, const std::string& output = "") {
  auto start = Clock::now();
  pid_t pid = startRavelin(arguments, output);
  int status = 0;
  struct rusage usage = {};
  wait4(pid, &status, 0, &usage);
  Run run;
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.peakMiB = usage.ru_maxrss / 1024.0;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

long peakKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return atol(line.c_str() + 6);
  }
  return -1;
}

// The mount in the foreground with ten of its files open, each read at its start, its
// middle and its end; its peak memory, which must stay under 64 MiB.
bool mountWithTenOpen(const std::vector<std::string>& base, const std::string& point) {
  fs::create_directories(point);
  auto start = Clock::now();
  std::vector<std::string> arguments = base;
  arguments.insert(arguments.end(), {"mount", "-f", point});
  pid_t pid = startRavelin(arguments);
  for (int waited = 0; !mountedOn(point); ++waited) {
    if (waited > 60000 || waitpid(pid, nullptr, WNOHANG) != 0) {
      fprintf(stderr, "hostile_bench: no mount on %s\n", point.c_str());
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  double up = std::chrono::duration<double>(Clock::now() - start).count();
  std::vector<int> open_;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(point + "/MEDIA")) {
    if (files.size() < 10) files.push_back(entry.path());
  }
  std::vector<char> bytes(1 << 20);
  int reads = 0;
  for (const fs::path& file : files) {
    int fd = open(file.c_str(), O_RDONLY);
    if (fd < 0) continue;
    open_.push_back(fd);
    for (uint64_t at : {uint64_t{0}, CycleBytes / 2, CycleBytes - bytes.size()}) {
      if (pread(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)) ==
          static_cast<ssize_t>(bytes.size()))
        ++reads;
    }
  }
  double opened = std::chrono::duration<double>(Clock::now() - start).count() - up;
  long peak = peakKiB(pid);
  for (int fd : open_)
    close(fd);
  if (system(("fusermount3 -u " + point).c_str()) != 0) return false;
  waitpid(pid, nullptr, 0);
  bool under = peak >= 0 && peak < static_cast<long>(MountPeakLimitKiB);
  printf(
      "  mount: up in %.2f s; %zu files open, %d of %zu reads of 1 MiB (start, middle, end) "
      "whole, in %.2f s; peak %.1f MiB (%s 64 MiB)\n",
      up, open_.size(), reads, 3 * files.size(), opened, peak / 1024.0,
      under ? "under" : "NOT under");
  return under && reads == static_cast<int>(3 * files.size()) && files.size() == 10;
}

void runCommands(const std::string& what, const std::vector<std::string>& base,
                 const std::string& folder) {
  printf("%s\n", what.c_str());
  const std::vector<std::vector<std::string>> commands = {
      {"info"},
      {"list"},
      {"map"},
      {"export", folder + "/catalogue.txt"},
      {"trace", "--out", folder + "/trace.txt"},
      {"recover", "--rescan"},
  };
  for (const auto& command : commands) {
    std::vector<std::string> arguments = base;
    arguments.insert(arguments.end(), command.begin(), command.end());
    Run run = ravelin(arguments);
    printf("  %-7s %6.2f s  peak %6.1f MiB  exit %d\n", command[0].c_str(), run.seconds,
           run.peakMiB, run.status);
  }
}

// ravelin recover --rescan on a hostile table, within the bounds.
bool recoverWithinBounds(const std::string& what, const std::string& image,
                         const std::string& config) {
  std::string output = image + ".txt";
  Run run = ravelin({"--config", config, "--disk", image, "recover", "--rescan"}, output);
  bool within = run.seconds < RecoverSecondsLimit && run.peakMiB < RecoverPeakLimitMiB &&
                (run.status == 0 || run.status == 3);
  // The command's last line: what it looked at.
  std::ifstream in(output);
  std::string line;
  std::string last;
  while (std::getline(in, line))
    last = line;
  fs::remove(output);
  printf("%s\n  recover %6.2f s  peak %6.1f MiB  exit %d (%s 30 s and 128 MiB)\n    %s\n",
         what.c_str(), run.seconds, run.peakMiB, run.status, within ? "within" : "NOT within",
         last.c_str());
  return within;
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder =
      (fs::path(argc > 1 ? argv[1] : fs::temp_directory_path().string()) / "hostile_bench")
          .string();
  fs::create_directories(folder);
  std::string config = folder + "/ravelin.conf";

  std::string loops = folder + "/loops.img";
  if (loopingDisk().save(loops) != 0) {
    fprintf(stderr, "hostile_bench: cannot write %s\n", loops.c_str());
    return 1;
  }
  std::vector<std::string> base = {"--config", config, "--disk", loops};
  runCommands("100 root files of 2^42 bytes on one scrambled cycle of 4,096,000 clusters (2 TB):",
              base, folder);
  bool mounted = mountWithTenOpen(base, folder + "/point");
  fs::remove(loops);

  std::string fat2 = folder + "/fat2.img";
  if (largeFat2Disk().save(fat2) != 0) {
    fprintf(stderr, "hostile_bench: cannot write %s\n", fat2.c_str());
    return 1;
  }
  runCommands("a FAT 2 declared 4,000,000 sectors:", {"--config", config, "--disk", fat2}, folder);
  fs::remove(fat2);

  bool bounded = true;
  for (bool fanIn : {false, true}) {
    std::string path = folder + (fanIn ? "/fanin.img" : "/ends.img");
    if (hostileTableDisk(fanIn).save(path) != 0) {
      fprintf(stderr, "hostile_bench: cannot write %s\n", path.c_str());
      return 1;
    }
    bounded = recoverWithinBounds(fanIn ? "a fan-in of 4,095,997 chains into one cluster (2 TB):"
                                        : "4,095,998 chains of one cluster, no pack (2 TB):",
                                  path, config) &&
              bounded;
    fs::remove(path);
  }
  fs::remove_all(folder);
  return mounted && bounded ? 0 : 1;
}
