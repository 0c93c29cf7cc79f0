/*
 * Turns the FAT 1 table in recorderDisk into a grid of counted cells, then into cell states and
 * legend texts. countOccupancyMap sizes the grid with mapGrid and classifies each entry into its
 * cell; mapCellState and buildMapLegend read the result. The counts are a snapshot, so a changed
 * table or pane needs a new count. A map must be initialised before its first count, which begins
 * by releasing the old cells.
 */
#include "disk/occupancy_map.h"

#include "base/memory.h"
#include "base/messages.h"
#include "base/text.h"
#include "disk/recorder_disk.h"

const MapColour mapCellColours[MapCellStates] = {
    {0, 0, 180},    // all used: dark blue
    {0, 255, 255},  // some used: cyan
    {0, 180, 0},    // none used: green
    {255, 0, 0},    // faulty: red
};

// Entry i styles text i of buildMapLegend, so the two orders must change together.
const MapLegendStyle mapLegendStyles[MapLegendTexts] = {
    {false, CellNoneUsed, false, false}, {true, CellAllUsed, true, true},
    {true, CellPartlyUsed, false, true}, {true, CellNoneUsed, false, true},
    {true, CellFaulty, true, true},
};

// The two marker values are tested before the range. With a count of 100, a link to 99 is used and
// one to 100 is faulty.
ClusterClass classifyFat1Entry(uint32_t entry, uint32_t fs1ClusterCount) {
  if (entry == FatFree) return ClusterFree;
  if (entry == FatEndOfChain || entry < fs1ClusterCount) return ClusterUsed;
  return ClusterFaulty;
}

// Both divisions round up. A pane of 103 x 52 has 20 x 10 = 200 cells; 1001 clusters then take 6
// per cell and fill 167 cells.
MapGrid mapGrid(int width, int height, uint32_t clusters) {
  MapGrid grid;
  grid.columns = width > 0 ? static_cast<uint32_t>(width / MapCellPixels) : 0;
  grid.rows = height > 0 ? static_cast<uint32_t>(height / MapCellPixels) : 0;
  uint64_t cells = static_cast<uint64_t>(grid.columns) * grid.rows;
  if (cells == 0 || clusters == 0) return grid;
  grid.clustersPerCell = static_cast<uint32_t>((clusters + cells - 1) / cells);
  grid.cellCount = static_cast<uint32_t>(
      (static_cast<uint64_t>(clusters) + grid.clustersPerCell - 1) / grid.clustersPerCell);
  return grid;
}

// The grid needs at least one column. With 20 columns, cell 21 is at column 1, row 1, and spans 6
// to 10 both ways.
MapCellRect mapCellRect(const MapGrid& grid, uint32_t cell) {
  int column = static_cast<int>(cell % grid.columns);
  int row = static_cast<int>(cell / grid.columns);
  int left = 1 + MapCellPixels * column;
  int top = 1 + MapCellPixels * row;
  return {left, top, left + MapCellPixels - 1, top + MapCellPixels - 1};
}

bool occupancyMapAvailable() {
  return recorderDisk.fs1ClusterCount != NoDiskClusterCount && recorderDisk.fat1.bytes != nullptr;
}

int countOccupancyMap(OccupancyMap* map, int width, int height) {
  releaseOccupancyMap(map);
  *map = OccupancyMap{};
  const RecorderDisk& disk = recorderDisk;
  // Entries beyond the table in memory are never read, whatever the geometry says.
  uint32_t entries =
      disk.fs1ClusterCount < disk.fat1.count ? disk.fs1ClusterCount : disk.fat1.count;
  if (!disk.fat1.bytes || entries <= 2) return 0;
  map->clusters = entries - 2;
  map->grid = mapGrid(width, height, map->clusters);
  if (map->grid.cellCount == 0) return 0;
  map->cells = static_cast<uint32_t*>(
      allocPages(static_cast<uint64_t>(map->grid.cellCount) * sizeof(uint32_t)));
  if (!map->cells) {
    // Clears the block size, so the map reads as not counted.
    map->grid = MapGrid{};
    return -1;
  }
  uint32_t perCell = map->grid.clustersPerCell;
  for (uint32_t k = 0; k < map->clusters; ++k) {
    uint32_t& value = map->cells[k / perCell];
    switch (classifyFat1Entry(fatEntry(disk.fat1, k + 2), disk.fs1ClusterCount)) {
      case ClusterFree:
        break;
      case ClusterFaulty:
        ++map->faultyEntries;
        value = MapCellFaulty;
        break;
      case ClusterUsed:
        ++map->usedClusters;
        // A faulty cell stays faulty: adding 1 to MapCellFaulty would wrap to 0 and show the cell
        // as unused.
        if (value != MapCellFaulty) ++value;
        break;
    }
  }
  return 0;
}

void releaseOccupancyMap(OccupancyMap* map) {
  freePages(map->cells);
}

// cell must be below cellCount.
MapCellState mapCellState(const OccupancyMap& map, uint32_t cell) {
  uint32_t value = map.cells[cell];
  if (value == MapCellFaulty) return CellFaulty;
  if (value == 0) return CellNoneUsed;
  // A short last cell is never all used: its value stays below the block size.
  if (value == map.grid.clustersPerCell) return CellAllUsed;
  return CellPartlyUsed;
}

void buildMapLegend(const OccupancyMap& map, MapLegend* legend) {
  const size_t size = MapLegendTextSize;
  formatText(legend->texts[0], size, "%s: %3u", messageText(MsgClustersPerBlock),
             map.grid.clustersPerCell);
  formatText(legend->texts[1], size, "   %s   ", messageText(MsgUsedSpace));
  formatText(legend->texts[2], size, "   %s / %s   ", messageText(MsgUsedSpace),
             messageText(MsgFreeSpace));
  formatText(legend->texts[3], size, "   %s   ", messageText(MsgFreeSpace));
  legend->count = 4;
  // Emptied first, so a legend used again does not keep an old error text.
  legend->texts[4][0] = 0;
  if (map.faultyEntries != 0) {
    formatText(legend->texts[4], size, "   %s = %u  ", messageText(MsgFatErrors),
               map.faultyEntries);
    legend->count = 5;
  }
}
