// image_map_bench: the map of a 2 TB disk with 100,000 bad areas, as a long rescue
// leaves it: built by setting each area's statuses, then written as ddrescue writes it
// and read back. Prints the peak memory of the process and the time of a rewrite
// (format and save: under a temporary name, put on the volume, renamed).
//   image_map_bench [FOLDER]   (default: the temporary folder)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "disk/image_map.h"
#include "platform/system.h"

int main(int argc, char** argv) {
  std::string folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
  std::string path = folder + "/image_map_bench.map";
  initSystem();
  constexpr uint64_t Size = 2000ull * 1000 * 1000 * 1000;
  constexpr uint32_t Areas = 100000;
  using Clock = std::chrono::steady_clock;
  Clock::time_point start = Clock::now();
  ImageMap map(Size);
  map.set(0, Size, MapFinished);
  // Each bad area: a bad sector, a block not scraped and another bad sector.
  uint64_t step = Size / Areas / 512 * 512;
  for (uint32_t i = 0; i < Areas; ++i) {
    uint64_t at = i * step + 4096;
    map.set(at, 512, MapBadSector);
    map.set(at + 512, 8192, MapNonScraped);
    map.set(at + 8704, 512, MapBadSector);
  }
  double built = std::chrono::duration<double>(Clock::now() - start).count();
  MapHeading heading{"image_map_bench", mapTimeText(), "Scraping failed blocks... (forwards)"};
  double best = 1e9;
  for (int round = 0; round < 3; ++round) {
    start = Clock::now();
    if (saveImageMap(path.c_str(), map, heading) != 0) {
      fprintf(stderr, "image_map_bench: cannot write %s\n", path.c_str());
      return 1;
    }
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  start = Clock::now();
  ImageMap back;
  MapError error;
  if (loadImageMap(path.c_str(), Size, &back, &error) != 1) {
    fprintf(stderr, "image_map_bench: line %u: %s\n", error.line, error.reason);
    return 1;
  }
  double read = std::chrono::duration<double>(Clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  printf("map of 2 TB with %u bad areas: %zu blocks, %llu bytes of text\n", Areas, map.blockCount(),
         static_cast<unsigned long long>(std::filesystem::file_size(path)));
  printf("  built in %.2f s, rewritten in %.3f s (best of 3), read back in %.3f s\n", built, best,
         read);
  printf("  peak memory %.1f MiB (with the map read back beside it)\n", usage.ru_maxrss / 1024.0);
  std::filesystem::remove(path);
  return back.blockCount() == map.blockCount() ? 0 : 1;
}
