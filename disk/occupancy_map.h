// The occupancy map of FS1: counts FAT 1 into a grid of cells of 5 x 5 pixels, each
// cell standing for a block of consecutive clusters and coloured by how many of them
// are used, or red when one of them has a faulty entry. Also the legend texts and
// every colour, so that any view can draw the map from these figures alone.
#pragma once

#include <cstddef>
#include <cstdint>

// A cell is a 4 x 4 square in a 5 x 5 pixel place (1 pixel gap at the left and top).
inline constexpr int MapCellPixels = 5;

// How FAT 1 classifies one cluster by its entry.
enum ClusterClass { ClusterFree, ClusterUsed, ClusterFaulty };
ClusterClass classifyFat1Entry(uint32_t entry, uint32_t fs1ClusterCount);

// What a cell shows; the order of the colour table.
enum MapCellState { CellAllUsed, CellPartlyUsed, CellNoneUsed, CellFaulty, MapCellStates };

struct MapColour {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
};
extern const MapColour mapCellColours[MapCellStates];

// The grid of a drawing pane: whole cells only.
struct MapGrid {
  uint32_t columns = 0;
  uint32_t rows = 0;
  uint32_t clustersPerCell = 0;  // 0 when nothing is counted
  uint32_t cellCount = 0;        // cells drawn; the last may stand for fewer clusters
};
MapGrid mapGrid(int width, int height, uint32_t clusters);

// Where cell i is drawn: the square from (left, top) up to, not including,
// (right, bottom).
struct MapCellRect {
  int left;
  int top;
  int right;
  int bottom;
};
MapCellRect mapCellRect(const MapGrid& grid, uint32_t cell);

// Cell value of a cell with a faulty entry (all bits set, -1 as a signed value).
inline constexpr uint32_t MapCellFaulty = 0xFFFFFFFFu;

// A counted map. Cell values are 32-bit, so a cell may stand for any number of
// clusters: a pane of a single cell still shows the whole of a large disk. A used
// count never reaches MapCellFaulty, since FS1 has fewer clusters than that.
struct OccupancyMap {
  MapGrid grid;
  uint32_t clusters = 0;       // shown: FS1 clusters 2 to fs1ClusterCount - 1
  uint32_t* cells = nullptr;   // cellCount values: used clusters, or MapCellFaulty
  uint32_t faultyEntries = 0;  // over the whole table
  uint32_t usedClusters = 0;
};

// The caption of the map window's close button.

// True when a disk is known and FAT 1 is in memory.
bool occupancyMapAvailable();

// Counts FAT 1 of the recorder disk for a pane of width x height client pixels. A
// pane without a whole cell, or a disk without clusters beyond cluster 1, counts
// nothing (block size 0). 0, or -1 after the memory message.
int countOccupancyMap(OccupancyMap* map, int width, int height);

// Gives the cell values back.
void releaseOccupancyMap(OccupancyMap* map);

MapCellState mapCellState(const OccupancyMap& map, uint32_t cell);

// The legend row: block size, the three shades of use, and the faulty entries
// (the last only when there are any). Texts from the current catalogue.
inline constexpr int MapLegendTexts = 5;
inline constexpr size_t MapLegendTextSize = 1024;
struct MapLegend {
  int count = 0;
  char texts[MapLegendTexts][MapLegendTextSize] = {};
};
void buildMapLegend(const OccupancyMap& map, MapLegend* legend);

// How a legend text is shown: t0 left-aligned in the system's colours, the others
// centred, with a background of a cell state and white or default text.
struct MapLegendStyle {
  bool coloured;
  MapCellState background;
  bool whiteText;
  bool centred;
};
extern const MapLegendStyle mapLegendStyles[MapLegendTexts];
