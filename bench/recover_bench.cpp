// recover_bench: the search of recovery on a 2 TB disk (4,096,000 FS1 clusters, a sparse
// image) whose free clusters hold 40 deleted recordings of 39 clusters and a few packs
// each, as a recorder writes them (tests/support/image_streams), every one's clock from
// the recorder's small offset of 0 to 0.1 s (the hard case: the clock alone tells none
// apart, and every recording is muxed alike), spread over the disk in pairs: the
// first of a pair was written around the second, which was deleted later (its first 2 to
// 21 clusters, the other's 40, then the rest of its own), so that clusters of the same
// clock lie a few clusters apart. Every recording must come back alone, named by its
// record, whole, its clusters those it was laid in. Reported: the search's time, the
// bytes read and their speed, clusters per second, the peak memory, and dd's speed over
// the same bytes of the image (the recordings' clusters, read in one dd each), the page
// cache dropped before each where the system lets the bench (run as root). The image is
// written by a child process, so the peak is the search's own.
// Then what the search keeps for 4,096,000 candidates (a 2 TB disk whose free clusters
// all hold old packs: 500 recordings of 8,192 clusters, the four qualities, clocks within
// 0.1 s of 0), made from their profiles as the scan makes them and linked, in a child
// process: the candidates' bytes, the peak memory the linking adds to the process, and
// the linking's time.
//   recover_bench [FOLDER] [--candidates]   (default: the temporary folder; --candidates:
//   only what the search keeps for the many candidates)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/progress_dialogs.h"
#include "base/messages.h"
#include "catalogue/directory_scan.h"
#include "disk/recorder_disk.h"
#include "platform/system.h"
#include "platform/system_posix.h"
#include "recover/ac3_frames.h"
#include "recover/candidates.h"
#include "recover/clock_chains.h"
#include "recover/recovery.h"
#include "tests/support/image_recovery.h"
#include "tests/support/image_streams.h"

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

// The recorder's small offset of recording r's clock: under 0.1 s.
uint64_t clockOf(int r) {
  return static_cast<uint64_t>(r) * ClockRate / 430;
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
    scene.writeStream(clustersOf(r),
                      image::recorderStream(sizeOf(r), clockOf(r), static_cast<uint64_t>(r)));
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

// The resident memory of the process now, in bytes (0 where the system does not tell).
uint64_t residentBytes() {
  FILE* status = fopen("/proc/self/statm", "r");
  if (!status) return 0;
  unsigned long long pages = 0;
  unsigned long long resident = 0;
  bool read = fscanf(status, "%llu %llu", &pages, &resident) == 2;
  fclose(status);
  return read ? resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) : 0;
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

// What the search keeps for many candidates: their profiles as the scan makes them from
// recordings of the four qualities, each cut's content telling its own next cluster, a
// quarter of the cuts where the CRC cannot (a frame's edge or its 5/8 point) told by the
// stamp and the slices' row; then the links. Printed by the child that makes them.
constexpr uint32_t ManyRecordings = 500;
constexpr uint32_t ClustersOfMany = 8192;

Candidate manyCandidate(uint32_t recording, uint32_t k) {
  const image::StreamFormat& format = image::recorderFormat(static_cast<int>(recording % 4));
  uint64_t packStep = image::formatPackTicks(format);
  uint64_t offset = (recording * 2654435761u) % (ClockRate / 10);
  auto hash = [&](uint32_t of) {
    uint32_t x = (recording * 0x9E3779B1u) ^ (of * 0x85EBCA77u);
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    return x ^ (x >> 12);
  };
  Candidate c;
  c.cluster = 2 + recording * ClustersOfMany + k;
  c.headPacks = 256;
  c.tailStart = 0;
  c.headRate = c.tailRate = 25200;
  c.headFirst = offset + uint64_t{k} * 256 * packStep;
  c.headLast = c.tailLast = c.headFirst + 255 * packStep;
  c.tailFirst = c.headFirst;
  c.startsStream = k == 0;
  CutAudioKind kind = recording % 4 == 2 ? CutAudioMpeg : CutAudioAc3;
  // Where the cut after cluster of falls in the audio: the same in every recording of a
  // quality (one encoder), a frame's edge or its 5/8 point at one cut in four.
  auto cutOf = [&](uint32_t of) -> CutAudio {
    uint32_t place = (of * 7u + recording % 4) % 8;
    uint16_t offsetIn = static_cast<uint16_t>(place == 0 ? 0 : 100 + place * 97);
    CutAudioKind at = kind == CutAudioAc3 && place == 5 ? CutAudioAc3AtFiveEighths : kind;
    uint64_t stamp = offset / 300 + uint64_t{of} * 4410;
    uint8_t pts = static_cast<uint8_t>(0x20 | ((stamp * 2654435761u) >> 27 & 0x1F));
    return CutAudio{at, offsetIn, static_cast<uint16_t>(hash(of)), pts};
  };
  uint8_t format7 = static_cast<uint8_t>(1 + recording % 4);
  c.tailCut.audio = cutOf(k);
  c.tailCut.videoFormat = format7;
  c.tailCut.videoPlace = static_cast<uint8_t>(1 + hash(k) % VideoRowsCounted);
  c.headCut.videoFormat = format7;
  if (k > 0) {
    CutAudio before = cutOf(k - 1);
    // The frame's rest checks with its part before the cut; where no CRC can, both sides
    // keep the stamp of the frame after the cut.
    bool noCrc = before.kind != CutAudioAc3 || before.offset == 0;
    uint16_t crc = noCrc ? before.crc : ac3CrcShifted(before.crc, before.offset);
    c.headCut.audio = {kind, before.offset, crc, before.pts};
    c.headCut.videoPlace = static_cast<uint8_t>(hash(k - 1) % VideoRowsCounted + 1);
  }
  return c;
}

int measureManyCandidates() {
  const size_t count = size_t{ManyRecordings} * ClustersOfMany;
  uint64_t before = residentBytes();
  auto start = std::chrono::steady_clock::now();
  CandidateList candidates;
  candidates.reserve(count);
  for (uint32_t r = 0; r < ManyRecordings; ++r) {
    for (uint32_t k = 0; k < ClustersOfMany; ++k)
      candidates.add(manyCandidate(r, k));
  }
  double made = since(start);
  uint64_t listed = residentBytes();
  start = std::chrono::steady_clock::now();
  ClockLinks links = linkCandidates(candidates, nullptr);
  double linking = since(start);
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  uint64_t peak = static_cast<uint64_t>(usage.ru_maxrss) * 1024;
  // Every link made joins a recording's cluster to its next one.
  size_t linked = 0;
  size_t wrong = 0;
  for (size_t a = 0; a < count; ++a) {
    if (links.next[a] == NoLink) continue;
    ++linked;
    wrong += candidates.cluster(links.next[a]) != candidates.cluster(a) + 1;
  }
  printf("%zu candidates: the list %.1f MiB (%.1f bytes each), %.1f MiB resident; made in %.2f s\n",
         count, candidates.bytes() / 1048576.0, double(candidates.bytes()) / double(count),
         (listed - before) / 1048576.0, made);
  printf("linked: %zu of the %zu tails that have a next cluster, %zu of them wrongly, in %.2f s\n",
         linked, count - ManyRecordings, wrong, linking);
  printf("peak memory of the candidates and their links: %.1f MiB (%.1f bytes a candidate)\n",
         (peak - before) / 1048576.0, double(peak - before) / double(count));
  fflush(stdout);
  return wrong == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[2]) == "--candidates") return measureManyCandidates();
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
  // The progress dialogs count every step as in the program; nothing is drawn.
  setProgressView(nullptr);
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
  bool searched = right == Recordings && list.items.size() == Recordings;

  fflush(stdout);
  pid_t child = fork();
  if (child == 0) _exit(measureManyCandidates());
  waitpid(child, &status, 0);
  bool many = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return searched && many ? 0 : 1;
}
