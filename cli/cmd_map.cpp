// ravelin map: the occupancy map of FS1 for a pane of a given size, as figures and,
// with --png, as a picture.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <CLI/CLI.hpp>

#include "cli/command_registry.h"
#include "cli/map_png.h"
#include "disk/occupancy_map.h"

namespace {

constexpr int MaxPaneSide = 16384;

std::string gPng;
std::string gSize = "800x600";

// "WxH" with both sides from 1 to MaxPaneSide.
bool parsePaneSize(const std::string& text, int* width, int* height) {
  char* end = nullptr;
  long w = strtol(text.c_str(), &end, 10);
  // For 800x600 the first number stops at the x and the second starts just after it. An end still
  // at the start means that no digits were read.
  if (end == text.c_str() || *end != 'x') return false;
  const char* rest = end + 1;
  long h = strtol(rest, &end, 10);
  // The second number must reach the end of the text, so 800x600px is refused.
  if (end == rest || *end != 0) return false;
  // Checked while still long: a number too big for strtol comes back as the largest long and fails
  // here, before the casts to int could cut it down.
  if (w < 1 || h < 1 || w > MaxPaneSide || h > MaxPaneSide) return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

void setup(CLI::App& command) {
  command.add_option("--png", gPng, "Draw the map into this PNG file");
  command.add_option("--size", gSize, "The drawing pane's client size in pixels (default 800x600)");
}

int run() {
  int width = 0, height = 0;
  // The size is checked before the scan, so a bad one ends the command without reading the disk.
  if (!parsePaneSize(gSize, &width, &height)) {
    fprintf(stderr, "ravelin: --size takes WxH, each from 1 to %d, got '%s'\n", MaxPaneSide,
            gSize.c_str());
    return 2;
  }
  if (scanRecorderDisk() != 0 || !occupancyMapAvailable()) return 1;
  OccupancyMap map;
  if (countOccupancyMap(&map, width, height) != 0) return 1;
  MapLegend legend;
  buildMapLegend(map, &legend);

  printf("pane             %d x %d pixels, %u x %u cells\n", width, height, map.grid.columns,
         map.grid.rows);
  printf("clusters shown   %u\n", map.clusters);
  printf("block size       %u\n", map.grid.clustersPerCell);
  printf("cells drawn      %u\n", map.grid.cellCount);
  printf("used clusters    %u\n", map.usedClusters);
  // Free is what remains after the used and the faulty: 1000 clusters with 300 used and 10 faulty
  // leave 690.
  printf("free clusters    %u\n", map.clusters - map.usedClusters - map.faultyEntries);
  printf("faulty clusters  %u\n", map.faultyEntries);
  for (int i = 0; i < legend.count; ++i)
    printf("legend %d         \"%s\"\n", i, legend.texts[i]);

  // A picture that cannot be written only changes the exit status; the figures are out by then and
  // the map is still released.
  int result = 0;
  if (!gPng.empty() && writeMapPng(gPng.c_str(), map, legend, width, height) != 0) result = 1;
  releaseOccupancyMap(&map);
  return result;
}

RegisterCommand gMap({"map", "Show how FS1's clusters are used, as figures or a PNG picture", setup,
                      run});

}  // namespace
