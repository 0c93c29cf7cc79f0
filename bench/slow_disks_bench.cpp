// slow_disks_bench: a copy between two slow disks. The system table's reads of the
// recorder disk and writes of the target each cost a set time per byte, one request at
// a time, as a disk's arm serves them. The same recording is copied with the copy's
// reading ahead and without it (each cluster read only when the one before is written:
// the read-then-write copy), with equal speeds and with reads twice as fast as writes,
// and the best times of three are printed with their ratios: to the read-then-write copy,
// and to the time of the writes alone.
//   slow_disks_bench [FOLDER]   (default: the temporary folder)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "app/progress_dialogs.h"
#include "base/messages.h"
#include "catalogue/node_store.h"
#include "copy/extract.h"
#include "copy/target_file.h"
#include "disk/fat.h"
#include "disk/recorder_disk.h"
#include "platform/system.h"
#include "platform/system_posix.h"
#include "tests/support/image_builder.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t Cluster = 524288;
constexpr uint32_t Clusters = 96;
// Each kind of copy is made this many times; the best time counts (other work of the
// machine only ever adds time).
constexpr int Rounds = 3;

// Nanoseconds a byte costs to read from the recorder disk and to write to the target.
double gReadCost = 0;
double gWriteCost = 0;
std::mutex gReadArm;
std::mutex gWriteArm;
OsHandle gDevice = NoHandle;

OsHandle (*gOpenDrive)(const char*) = nullptr;
int (*gRead)(OsHandle, void*, uint32_t, uint32_t*) = nullptr;
int (*gWrite)(OsHandle, const void*, uint32_t, uint32_t*) = nullptr;

void spend(double nanoseconds) {
  std::this_thread::sleep_for(std::chrono::nanoseconds(static_cast<int64_t>(nanoseconds)));
}

OsHandle openDrive(const char* path) {
  OsHandle handle = gOpenDrive(path);
  if (handle != NoHandle) gDevice = handle;
  return handle;
}

int slowRead(OsHandle file, void* buffer, uint32_t size, uint32_t* done) {
  if (file != gDevice) return gRead(file, buffer, size, done);
  std::lock_guard<std::mutex> arm(gReadArm);
  spend(size * gReadCost);
  return gRead(file, buffer, size, done);
}

int slowWrite(OsHandle file, const void* buffer, uint32_t size, uint32_t* done) {
  std::lock_guard<std::mutex> arm(gWriteArm);
  spend(size * gWriteCost);
  return gWrite(file, buffer, size, done);
}

double copyOnce(const NodeInfo& info, const std::string& out, uint32_t depth) {
  std::filesystem::remove(out);
  setReadAheadDepth(depth);
  Clock::time_point start = Clock::now();
  if (openTargetFile(out.c_str()) != 0) {
    fprintf(stderr, "slow_disks_bench: cannot create %s\n", out.c_str());
    exit(1);
  }
  int result = extractFile(info, messageText(MsgCopyingFile), out.c_str());
  if (finishTarget(result == 0) != 0 || result != 0) {
    fprintf(stderr, "slow_disks_bench: the copy failed\n");
    exit(1);
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
  std::string imagePath = folder + "/slow_disks_bench.img";
  std::string out = folder + "/slow_disks_bench.out";
  image::DiskImage disk;
  uint32_t first = disk.addFile(image::DiskImage::Root, "Film", "vro", Clusters * Cluster, {}, 3);
  if (disk.save(imagePath) != 0) {
    fprintf(stderr, "slow_disks_bench: cannot write %s\n", imagePath.c_str());
    return 1;
  }
  initSystem();
  // The progress dialogs count every step as in the program; nothing is drawn.
  setProgressView(nullptr);
  initLocaleDefault();
  posixSetDrives({imagePath});
  gOpenDrive = sys.openDrive;
  gRead = sys.readFile;
  gWrite = sys.writeFile;
  sys.openDrive = openDrive;
  sys.readFile = slowRead;
  sys.writeFile = slowWrite;
  if (findRecorderDisk() != 0 || loadFat1() != 0) {
    fprintf(stderr, "slow_disks_bench: the disk is not found\n");
    return 1;
  }
  NodeInfo info{};
  info.kind = KindFile;
  info.firstCluster = first;
  info.size = Clusters * Cluster;

  // 20 ms a cluster for the slower disk.
  const double slow = 20e6 / Cluster;
  struct {
    const char* what;
    double read;
    double write;
  } const cases[] = {{"equal speeds", slow, slow}, {"reads twice as fast", slow / 2, slow}};
  printf("%u clusters of 512 KiB, a cluster written in 20 ms:\n", Clusters);
  for (const auto& c : cases) {
    gReadCost = c.read;
    gWriteCost = c.write;
    double ahead = 1e9;
    double sequential = 1e9;
    for (int round = 0; round < Rounds; ++round) {
      ahead = std::min(ahead, copyOnce(info, out, 0));
      sequential = std::min(sequential, copyOnce(info, out, 1));
    }
    double writes = Clusters * Cluster * c.write / 1e9;
    printf(
        "  %-20s ahead %.2f s, read then write %.2f s, writes alone %.2f s: "
        "%.3f of read then write, %.3f of the writes alone\n",
        c.what, ahead, sequential, writes, ahead / sequential, ahead / writes);
  }
  std::filesystem::remove(out);
  std::filesystem::remove(imagePath);
  return 0;
}
