// mount_bench: the mounted disk against the copy, and the mount's memory on a 2 TiB disk.
//   mount_bench [FOLDER] [--rounds N] [--size BYTES] [--no-memory]
// Speed: one recording of more than 2 GiB on a recorder disk image, copied with
// `ravelin copy` and read front to back through `ravelin mount` with reads of 1 MiB,
// in the same run, in turns. Before every copy the copy is deleted and the disk
// synced; every read through the mount starts from a fresh mount. The image is read
// once first, so both read it from the page cache. The ratio is taken from the best
// time of each kind, the medians are printed beside it.
// Memory: a sparse image of a 2 TiB disk (FAT 1 of 16 MiB) with 16,000 catalogue
// entries and a 4 GiB recording; the mount's peak resident memory (VmHWM) once
// mounted, after every entry was listed, and after the recording was read through.
// (Some file systems read the holes of so large a sparse file slowly, to the mount as
// to dd: the time of that read is the image's more than the mount's.)
// FOLDER (default: the temporary folder) needs twice the recording's size free.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/image_builder.h"
#include "tests/support/mount_table.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint64_t Cluster = 524288;
constexpr size_t ReadSize = 1 << 20;

struct Mount {
  pid_t pid = -1;
  std::string point;
};
std::vector<Mount> gMounts;  // unmounted when the benchmark stops early

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void unmount(const Mount& mounted) {
  if (system(("fusermount3 -u " + mounted.point).c_str()) != 0)
    fprintf(stderr, "mount_bench: cannot unmount %s\n", mounted.point.c_str());
  waitpid(mounted.pid, nullptr, 0);
  gMounts.erase(std::remove_if(gMounts.begin(), gMounts.end(),
                               [&](const Mount& m) { return m.pid == mounted.pid; }),
                gMounts.end());
}

[[noreturn]] void fail(const std::string& why) {
  fprintf(stderr, "mount_bench: %s\n", why.c_str());
  while (!gMounts.empty())
    unmount(gMounts.back());
  exit(1);
}

// ravelin mount -f on the image, in a process of its own; mounted when this returns.
Mount mount(const std::string& image, const std::string& point, const std::string& config) {
  fs::create_directories(point);
  Mount mounted{fork(), point};
  if (mounted.pid == 0) {
    execl(RAVELIN_BINARY, RAVELIN_BINARY, "--config", config.c_str(), "--disk", image.c_str(),
          "mount", "-f", point.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  gMounts.push_back(mounted);
  for (int waited = 0; !mountedOn(point); ++waited) {
    if (waited > 60000 || waitpid(mounted.pid, nullptr, WNOHANG) != 0) fail("no mount");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return mounted;
}

// The peak resident memory of a process in KiB.
long peakMemory(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return atol(line.c_str() + 6);
  }
  return -1;
}

// Reads the file front to back; false when it cannot, or when checked and it does
// not hold the pattern of seed.
bool readThrough(const std::string& path, bool check = false, uint64_t seed = 0) {
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  // Page-aligned, as dd and cp read: a read past the page cache then reaches the
  // mount as one request.
  auto* buffer = static_cast<uint8_t*>(aligned_alloc(4096, ReadSize));
  std::vector<uint8_t> want(check ? ReadSize : 0);
  uint64_t offset = 0;
  bool same = true;
  ssize_t got = 0;
  while ((got = read(fd, buffer, ReadSize)) > 0) {
    if (check) {
      image::fillPattern(seed, offset, want.data(), static_cast<size_t>(got));
      same = same && memcmp(buffer, want.data(), static_cast<size_t>(got)) == 0;
    }
    offset += static_cast<uint64_t>(got);
  }
  close(fd);
  free(buffer);
  return same && got == 0;
}

// The tree path of the only file of the disk, as ravelin list --json gives it.
std::string onlyFilePath(const std::string& ravelin) {
  FILE* list = popen((ravelin + " list --json").c_str(), "r");
  if (!list) fail("cannot run ravelin list");
  std::string text;
  char chunk[4096];
  while (size_t n = fread(chunk, 1, sizeof chunk, list))
    text.append(chunk, n);
  if (pclose(list) != 0) fail("ravelin list failed");
  for (const auto& item : nlohmann::json::parse(text)) {
    if (item["kind"] == "file") return item["path"];
  }
  fail("no file on the disk");
}

void speed(const std::string& folder, int rounds, uint64_t size) {
  std::string imagePath = folder + "/recorder.img";
  std::string config = folder + "/ravelin.conf";
  image::Geometry geometry;
  geometry.fat1Sectors = static_cast<uint32_t>((size / Cluster + 2) / 128 + 2);
  image::DiskImage disk(image::Series::Other, geometry);
  const uint64_t seed = 2024;
  disk.addFile(image::DiskImage::Root, "0000A1B2", "str", size,
               image::Stamp{2008, 3, 15, 20, 15, 0}, seed);
  Clock::time_point built = Clock::now();
  if (disk.save(imagePath) != 0) fail("cannot write " + imagePath);
  printf("image            %s (%.1f s to write)\n", imagePath.c_str(), secondsSince(built));
  std::string ravelin =
      std::string(RAVELIN_BINARY) + " --config " + config + " --disk " + imagePath;
  // The recording as the tree names it; the copy and the mount name it alike here.
  const std::string item = onlyFilePath(ravelin);
  std::string copied = folder + "/copy";
  readThrough(imagePath);

  std::vector<double> copyTimes, mountTimes;
  auto copy = [&] {
    fs::remove_all(copied);
    sync();
    Clock::time_point start = Clock::now();
    if (system((ravelin + " copy --to " + copied + " '" + item + "' >/dev/null").c_str()) != 0)
      fail("ravelin copy failed");
    copyTimes.push_back(secondsSince(start));
  };
  auto throughMount = [&] {
    fs::remove_all(copied);
    sync();
    Mount mounted = mount(imagePath, folder + "/mnt", config);
    Clock::time_point start = Clock::now();
    if (!readThrough(mounted.point + "/" + item)) fail("cannot read the mount");
    mountTimes.push_back(secondsSince(start));
    unmount(mounted);
  };
  for (int round = 0; round < rounds; ++round) {
    // Each goes first in every other round.
    if (round % 2 == 0) {
      copy();
      throughMount();
    } else {
      throughMount();
      copy();
    }
    printf("round %-2d         ravelin copy %.3f s, read through the mount %.3f s\n", round + 1,
           copyTimes.back(), mountTimes.back());
    fflush(stdout);
  }
  // Once more, every byte checked.
  Mount mounted = mount(imagePath, folder + "/mnt", config);
  bool same = readThrough(mounted.point + "/" + item, true, seed);
  unmount(mounted);
  if (!same) fail("the mount's bytes differ from the recording");

  double bestCopy = *std::min_element(copyTimes.begin(), copyTimes.end());
  double bestMount = *std::min_element(mountTimes.begin(), mountTimes.end());
  auto rate = [&](double seconds) { return size / seconds / 1048576.0; };
  printf("bytes            %llu\n", static_cast<unsigned long long>(size));
  printf("ravelin copy     best %.3f s (%.0f MiB/s), median %.3f s\n", bestCopy, rate(bestCopy),
         median(copyTimes));
  printf("mount, read      best %.3f s (%.0f MiB/s), median %.3f s\n", bestMount, rate(bestMount),
         median(mountTimes));
  printf(
      "speed ratio      %.2f best, %.2f median (the mount's speed / the copy's; at least "
      "0.80 wanted)\n",
      bestCopy / bestMount, median(copyTimes) / median(mountTimes));
  fs::remove_all(copied);
  fs::remove(imagePath);
}

void memory(const std::string& folder) {
  std::string imagePath = folder + "/large.img";
  std::string config = folder + "/ravelin.conf";
  // 2 TiB: 2^32 sectors. FAT 1 for the largest FS1 (4,194,304 clusters: 16 MiB), FS2
  // in the disk's last sectors.
  image::Geometry geometry;
  geometry.fat1Sectors = 32768;
  const uint64_t sectors = uint64_t{1} << 32;
  geometry.fs1TotalSectors = static_cast<uint32_t>(sectors - 63 - 4096);
  image::DiskImage disk(image::Series::Other, geometry);
  // The scan benchmark's entries: recordings' root files, four folders of pictures.
  int media = disk.addFolder(image::DiskImage::Root, "MEDIA");
  int folders[4];
  for (int f = 0; f < 4; ++f)
    folders[f] = disk.addFolder(media, "Folder " + std::to_string(f));
  for (int i = 0; i < 1999; ++i) {
    char name[16];
    snprintf(name, sizeof name, "%04X%04X", i % 4, i);
    disk.addFile(image::DiskImage::Root, name, "str", Cluster * 3 + i, {}, 0,
                 image::Content::Sparse);
  }
  for (int i = 0; i < 13994; ++i)
    disk.addFile(folders[i % 4], "File " + std::to_string(i), "jpg", 1000 + i, {}, 0,
                 image::Content::Sparse);
  const uint64_t recording = uint64_t{4} << 30;
  disk.addFile(image::DiskImage::Root, "FFFF0000", "str", recording, {}, 0, image::Content::Sparse);
  disk.setImageSize(sectors * 512);
  Clock::time_point built = Clock::now();
  if (disk.save(imagePath) != 0) fail("cannot write " + imagePath);
  printf("image            %s: %llu bytes, sparse (%.1f s to write)\n", imagePath.c_str(),
         static_cast<unsigned long long>(fs::file_size(imagePath)), secondsSince(built));

  Clock::time_point started = Clock::now();
  Mount mounted = mount(imagePath, folder + "/large", config);
  printf("mounted          in %.2f s (the scan included)\n", secondsSince(started));
  long afterMount = peakMemory(mounted.pid);
  size_t count = 0;
  std::string largest;
  uintmax_t largestSize = 0;
  for (const auto& entry : fs::recursive_directory_iterator(mounted.point)) {
    ++count;
    if (entry.is_regular_file() && entry.file_size() > largestSize) {
      largestSize = entry.file_size();
      largest = entry.path();
    }
  }
  long afterList = peakMemory(mounted.pid);
  if (largestSize != recording) fail("no 4 GiB recording in the mount");
  Clock::time_point start = Clock::now();
  if (!readThrough(largest)) fail("cannot read " + largest);
  double seconds = secondsSince(start);
  long afterRead = peakMemory(mounted.pid);
  unmount(mounted);
  printf("entries          %zu listed\n", count);
  printf("recording        4 GiB read through the mount in %.2f s (%.0f MiB/s)\n", seconds,
         recording / seconds / 1048576.0);
  printf(
      "peak memory      %ld KiB mounted, %ld KiB after listing, %ld KiB after reading "
      "(under 65536 KiB wanted)\n",
      afterMount, afterList, afterRead);
  fs::remove(imagePath);
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = fs::temp_directory_path() / "ravelin-mount-bench";
  int rounds = 7;
  uint64_t size = (uint64_t{2} << 30) + 12345;  // 2 GiB and a part of a cluster
  bool withMemory = true;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::max(1, atoi(argv[++i]));
    } else if (strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
      size = strtoull(argv[++i], nullptr, 10);
    } else if (strcmp(argv[i], "--no-memory") == 0) {
      withMemory = false;
    } else {
      folder = argv[i];
    }
  }
  fs::create_directories(folder);
  folder = fs::canonical(folder);
  speed(folder, rounds, size);
  if (withMemory) memory(folder);
  return 0;
}
