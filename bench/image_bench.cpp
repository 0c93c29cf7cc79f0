// image_bench: the image of a recorder disk that reads at 64 MiB/s (the system table's
// reads of the disk cost that, one request at a time, as a disk's arm serves them).
// Prints the time of ravelin image --only used (the scan through the image, what the
// scan needs and every live recording) against dd of the same bytes (read in the same
// order, in reads of 1 MiB, written to a file), and the time until every live recording
// is in the image against one pass over the whole disk (what ddrescue's first pass
// reads on a disk without errors), also at 64 MiB/s.
//   image_bench [FOLDER]   (default: the temporary folder)
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/messages.h"
#include "catalogue/directory_scan.h"
#include "disk/mapped_drive.h"
#include "disk/recorder_disk.h"
#include "image/image_plan.h"
#include "image/imager.h"
#include "platform/system.h"
#include "platform/system_posix.h"
#include "tests/support/image_builder.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t Cluster = 524288;
constexpr double BytesPerSecond = 64.0 * 1048576;
std::mutex gArm;
std::string gDiskPath;
std::vector<OsHandle> gDevices;

OsHandle (*gOpenDrive)(const char*) = nullptr;
int (*gRead)(OsHandle, void*, uint32_t, uint32_t*) = nullptr;

OsHandle openDrive(const char* path) {
  OsHandle handle = gOpenDrive(path);
  if (handle != NoHandle) gDevices.push_back(handle);
  return handle;
}

int throttledRead(OsHandle file, void* buffer, uint32_t size, uint32_t* done) {
  bool device = false;
  for (OsHandle handle : gDevices)
    device = device || handle == file;
  if (!device) return gRead(file, buffer, size, done);
  std::lock_guard<std::mutex> arm(gArm);
  Clock::time_point start = Clock::now();
  int result = gRead(file, buffer, size, done);
  std::this_thread::sleep_until(
      start + std::chrono::nanoseconds(static_cast<int64_t>(size / BytesPerSecond * 1e9)));
  return result;
}

double seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// dd of the spans, in their order, in reads of at most 1 MiB.
double ddOf(const std::vector<MapSpan>& spans, const std::string& out) {
  std::vector<uint8_t> buffer(1 << 20);
  Clock::time_point start = Clock::now();
  OsHandle disk = openDrive(gDiskPath.c_str());
  OsHandle target = sys.createAlways(out.c_str());
  for (const MapSpan& span : spans) {
    for (uint64_t at = span.pos; at < span.end;) {
      auto length = static_cast<uint32_t>(std::min<uint64_t>(buffer.size(), span.end - at));
      uint32_t done = 0;
      sys.seekFile(disk, at);
      sys.readFile(disk, buffer.data(), length, &done);
      sys.seekFile(target, at);
      sys.writeFile(target, buffer.data(), length, &done);
      at += length;
    }
  }
  sys.flushFile(target);
  sys.closeTarget(target);
  sys.closeHandle(disk);
  return seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
  gDiskPath = folder + "/image_bench.img";
  std::string target = folder + "/image_bench.out";
  std::string dd = folder + "/image_bench.dd";
  // A disk of 1 GiB (2048 clusters) with 40 recordings of 6 MiB spread over it.
  image::Geometry geometry;
  geometry.fat1Sectors = 16;
  image::DiskImage disk(image::Series::Other, geometry);
  int media = disk.addFolder(image::DiskImage::Root, "MEDIA");
  for (int i = 0; i < 40; ++i) {
    disk.addFile(media, "Film" + std::to_string(i), "vro", 12 * Cluster, {}, 100 + i);
    for (int gap = 0; gap < 36; ++gap)
      disk.allocateCluster();
  }
  if (disk.save(gDiskPath) != 0) {
    fprintf(stderr, "image_bench: cannot write %s\n", gDiskPath.c_str());
    return 1;
  }
  initSystem();
  initLocaleDefault();
  posixSetDrives({gDiskPath});
  gOpenDrive = sys.openDrive;
  gRead = sys.readFile;
  sys.openDrive = openDrive;
  sys.readFile = throttledRead;

  std::filesystem::remove(target);
  std::filesystem::remove(target + ".map");
  Clock::time_point start = Clock::now();
  setThroughImagePath(target);
  noteReadsThrough(true);
  if (scanDisk() != 0) {
    fprintf(stderr, "image_bench: the disk is not found\n");
    return 1;
  }
  noteReadsThrough(false);
  ImagePlan plan;
  std::vector<PlannedFile> files;
  buildImagePlan(recorderDisk.identity.size, takeReadsThrough(), &plan, &files);
  ImageOptions options;
  options.lastArea = AreaUsed;
  ImageReport report;
  runImager(plan, files, options, &report);
  if (finishThrough() != 0 || !report.whole(AreaUsed)) {
    fprintf(stderr, "image_bench: the image failed\n");
    return 1;
  }
  double imaged = seconds(start);

  std::vector<MapSpan> used = plan.areas[AreaMetadata];
  used.insert(used.end(), plan.areas[AreaUsed].begin(), plan.areas[AreaUsed].end());
  double ddUsed = ddOf(used, dd);
  double ddWhole = ddOf({{0, recorderDisk.identity.size}}, dd);
  uint64_t bytes = spanBytes(used);
  printf(
      "a disk of %.0f MiB at 64 MiB/s, 40 recordings of 6 MiB (%.1f MiB with what the scan "
      "needs):\n",
      recorderDisk.identity.size / 1048576.0, bytes / 1048576.0);
  printf("  ravelin image --only used %.2f s, dd of the same bytes %.2f s: %.3f of dd\n", imaged,
         ddUsed, imaged / ddUsed);
  printf(
      "  every live recording in the image after %.2f s; one pass over the whole disk "
      "%.2f s: %.3f of it\n",
      imaged, ddWhole, imaged / ddWhole);
  std::filesystem::remove(target);
  std::filesystem::remove(target + ".map");
  std::filesystem::remove(dd);
  std::filesystem::remove(gDiskPath);
  return 0;
}
