// The occupancy map: classification of FAT 1 entries, the grid of a pane, the cell
// values and their colours, and the legend texts.
#include <gtest/gtest.h>

#include <cstring>

#include "base/memory.h"
#include "disk/fat.h"
#include "disk/occupancy_map.h"
#include "disk/recorder_disk.h"
#include "tests/support/engine_test.h"

namespace {

// Fills a FAT 1 table in memory, has countOccupancyMap count it for a pane of a given pixel size,
// and checks the resulting grid, cell values, states and legend. makeFat1 has to run before
// setEntry, which writes into the bytes allocated there. The tests share map_ with the fixture,
// and several count twice into it. The last test takes its table from a disk image instead,
// through findRecorderDisk and loadFat1.
class OccupancyMapTest : public EngineTest {
 protected:
  // Some tests end with a map that has no cells, or never count at all, so the release has to
  // accept that too. It comes before the base fixture's own teardown.
  void TearDown() override {
    releaseOccupancyMap(&map_);
    EngineTest::TearDown();
  }

  // A known disk whose FAT 1 of count entries is in memory, every entry from 2 on
  // set to value.
  static void makeFat1(uint32_t count, uint32_t value) {
    // The disk's cluster count and the table's entry count are set to the same number. The map
    // leaves out entries 0 and 1, so a table of 300002 entries gives 300000 clusters.
    recorderDisk.fs1ClusterCount = count;
    recorderDisk.fat1.bytes = static_cast<uint8_t*>(allocPages(uint64_t{count} * 4));
    // A failed ASSERT here returns from this helper only; the calling test goes on.
    ASSERT_NE(recorderDisk.fat1.bytes, nullptr);
    recorderDisk.fat1.count = count;
    // Entry 1 is not written by this helper, and no count in these tests depends on it.
    setEntry(0, FatMediaMark);
    for (uint32_t n = 2; n < count; ++n)
      setEntry(n, value);
  }

  static void setEntry(uint32_t n, uint32_t value) {
    // The offset is computed in 64 bits, so a large n does not wrap. The entry is stored low byte
    // first: 300002 (0x000493E2) becomes E2 93 04 00.
    uint8_t* p = recorderDisk.fat1.bytes + uint64_t{n} * 4;
    for (int i = 0; i < 4; ++i)
      p[i] = static_cast<uint8_t>(value >> (8 * i));
  }

  // Count of cells in each state.
  std::vector<uint32_t> stateCounts() const {
    // The index is the state's value: all used, partly used, none used, faulty. A result of {4760,
    // 1, 0, 1} is therefore 4760 full cells, one partly used and one faulty.
    std::vector<uint32_t> counts(MapCellStates, 0);
    for (uint32_t i = 0; i < map_.grid.cellCount; ++i)
      ++counts[mapCellState(map_, i)];
    return counts;
  }

  OccupancyMap map_;
};

// With 1000 clusters, 0 is free, and 1 to 999 and the end mark are used. The limit is the cluster
// count itself: 999 still points into the table, 1000 no longer does. High values such as
// 0x0FFFFFF8 are not taken as further end marks.
TEST_F(OccupancyMapTest, EntriesAreClassifiedByTheirValue) {
  const uint32_t count = 1000;
  struct Case {
    uint32_t entry;
    ClusterClass expected;
  } cases[] = {
      {0, ClusterFree},
      {FatEndOfChain, ClusterUsed},
      {1, ClusterUsed},
      {999, ClusterUsed},
      {1000, ClusterFaulty},
      {1001, ClusterFaulty},
      {0x0FFFFFF7, ClusterFaulty},
      {0x0FFFFFF8, ClusterFaulty},
      {0xFFFFFFFF, ClusterFaulty},
  };
  for (const Case& c : cases)
    EXPECT_EQ(classifyFat1Entry(c.entry, count), c.expected) << std::hex << c.entry;
}

// A cell takes 5 pixels each way. For 400 x 300 that is 80 x 60 = 4800 places; 300000 / 4800 =
// 62.5 is rounded up to 63 clusters per cell, and 300000 / 63 rounded up gives 4762 cells. A side
// below 5 pixels, or a negative one, gives zero columns instead of an error.
TEST_F(OccupancyMapTest, GridOfAPane) {
  struct Case {
    int width, height;
    uint32_t clusters;
    uint32_t columns, rows, perCell, cells;
  } cases[] = {
      {400, 300, 300000, 80, 60, 63, 4762},  // the last cell stands for 57 clusters
      {404, 304, 300000, 80, 60, 63, 4762},  // part cells are not counted
      {400, 300, 4800, 80, 60, 1, 4800},     // exactly one cluster per cell
      {400, 300, 10, 80, 60, 1, 10},
      {5, 5, 40000, 1, 1, 40000, 1},  // one cell for a whole disk
      {4, 300, 300000, 0, 60, 0, 0},  // no whole cell
      {400, 300, 0, 80, 60, 0, 0},    // no cluster
      {-5, 300, 100, 0, 60, 0, 0},
  };
  for (const Case& c : cases) {
    MapGrid grid = mapGrid(c.width, c.height, c.clusters);
    EXPECT_EQ(grid.columns, c.columns) << c.width << "x" << c.height;
    EXPECT_EQ(grid.rows, c.rows) << c.width << "x" << c.height;
    EXPECT_EQ(grid.clustersPerCell, c.perCell) << c.width << "x" << c.height;
    EXPECT_EQ(grid.cellCount, c.cells) << c.width << "x" << c.height;
  }
}

// Cell i is in column i % 80 and row i / 80, with its corner at 1 + 5 * column and 1 + 5 * row.
// The square is 4 pixels wide, leaving one pixel between neighbours. The last row ends at 1 + 295
// + 4 = 300, exactly the pane's height.
TEST_F(OccupancyMapTest, CellsAreSquaresOfFourPixelsRowByRow) {
  MapGrid grid = mapGrid(400, 300, 300000);
  MapCellRect first = mapCellRect(grid, 0);
  EXPECT_EQ(first.left, 1);
  EXPECT_EQ(first.top, 1);
  EXPECT_EQ(first.right, 5);
  EXPECT_EQ(first.bottom, 5);
  MapCellRect next = mapCellRect(grid, 81);  // column 1 of row 1
  EXPECT_EQ(next.left, 6);
  EXPECT_EQ(next.top, 6);
  MapCellRect last = mapCellRect(grid, 4761);  // column 41 of row 59
  EXPECT_EQ(last.left, 1 + 5 * 41);
  EXPECT_EQ(last.top, 1 + 5 * 59);
  EXPECT_EQ(last.bottom, 300);
}

TEST_F(OccupancyMapTest, FreeTablePaintsEveryCellGreen) {
  makeFat1(300002, FatFree);
  ASSERT_EQ(countOccupancyMap(&map_, 400, 300), 0);
  EXPECT_EQ(map_.clusters, 300000u);
  EXPECT_EQ(map_.grid.clustersPerCell, 63u);
  ASSERT_EQ(map_.grid.cellCount, 4762u);
  // All 4762 cells fall under index 2, none used.
  EXPECT_EQ(stateCounts(), (std::vector<uint32_t>{0, 0, 4762, 0}));
  EXPECT_EQ(map_.usedClusters, 0u);
  EXPECT_EQ(map_.faultyEntries, 0u);
  const MapColour& green = mapCellColours[mapCellState(map_, 0)];
  EXPECT_EQ(green.red, 0);
  EXPECT_EQ(green.green, 180);
  EXPECT_EQ(green.blue, 0);
}

TEST_F(OccupancyMapTest, OneFaultyEntryMakesItsCellRedForGood) {
  makeFat1(300002, FatEndOfChain);
  // Cluster 2 + 100 is shown as k = 100, in cell 1; an entry equal to the cluster
  // count points outside the table. The used clusters after it in the same cell do
  // not change the cell.
  setEntry(102, 300002);
  // A pointer to cluster 5 lies inside the table and counts as used. It is k = 101, the same cell
  // as the faulty entry, so it shows that later used clusters do not overwrite the mark.
  setEntry(103, 5);
  ASSERT_EQ(countOccupancyMap(&map_, 400, 300), 0);
  EXPECT_EQ(map_.faultyEntries, 1u);
  EXPECT_EQ(map_.usedClusters, 299999u);
  // The faulty mark takes the place of the cell's count, so the number of used clusters in that
  // cell is no longer held there.
  EXPECT_EQ(map_.cells[1], MapCellFaulty);
  EXPECT_EQ(mapCellState(map_, 1), CellFaulty);
  EXPECT_EQ(map_.cells[0], 63u);
  EXPECT_EQ(mapCellState(map_, 0), CellAllUsed);
  // The last cell stands for 57 clusters, all used, and is still only partly used.
  EXPECT_EQ(map_.cells[4761], 57u);
  EXPECT_EQ(mapCellState(map_, 4761), CellPartlyUsed);
  EXPECT_EQ(stateCounts(), (std::vector<uint32_t>{4760, 1, 0, 1}));
}

TEST_F(OccupancyMapTest, CellsOfMixedUseAreCyan) {
  makeFat1(1002, FatFree);
  setEntry(2, 3);
  setEntry(3, 4);
  setEntry(4, FatEndOfChain);
  // 1000 clusters over 20 cells give 50 each. The chain 2, 3, 4 lies at k = 0 to 2, all in cell 0.
  ASSERT_EQ(countOccupancyMap(&map_, 25, 20), 0);  // 5 x 4 cells
  ASSERT_EQ(map_.grid.clustersPerCell, 50u);       // three of the first cell's 50 used
  EXPECT_EQ(map_.cells[0], 3u);
  EXPECT_EQ(mapCellState(map_, 0), CellPartlyUsed);
  EXPECT_EQ(mapCellState(map_, 1), CellNoneUsed);
}

TEST_F(OccupancyMapTest, OneCellCountsAWholeLargeDisk) {
  // Beyond 32,767 clusters per cell the values are 32-bit, so the map is still drawn.
  makeFat1(70002, FatEndOfChain);
  setEntry(70001, FatFree);
  // A pane of 5 x 5 pixels has room for one cell, which takes all 70000 clusters.
  ASSERT_EQ(countOccupancyMap(&map_, 5, 5), 0);
  ASSERT_EQ(map_.grid.cellCount, 1u);
  EXPECT_EQ(map_.grid.clustersPerCell, 70000u);
  EXPECT_EQ(map_.cells[0], 69999u);
  EXPECT_EQ(mapCellState(map_, 0), CellPartlyUsed);
  setEntry(70001, 7);
  // 9 pixels still hold one whole cell. The count starts from zero again: 70000, not the earlier
  // 69999 with more added.
  ASSERT_EQ(countOccupancyMap(&map_, 9, 9), 0);
  EXPECT_EQ(map_.cells[0], 70000u);
  EXPECT_EQ(mapCellState(map_, 0), CellAllUsed);
  MapLegend legend;
  buildMapLegend(map_, &legend);
  EXPECT_STREQ(legend.texts[0], "Number of clusters in one block: 70000");
}

// The block size is padded to three places after a space, so 63 has two spaces before it and 0 has
// three, while 70000 simply runs longer. The fifth text appears once there is a faulty entry.
TEST_F(OccupancyMapTest, LegendTextsAndTheFaultyField) {
  makeFat1(300002, FatFree);
  ASSERT_EQ(countOccupancyMap(&map_, 400, 300), 0);
  MapLegend legend;
  buildMapLegend(map_, &legend);
  ASSERT_EQ(legend.count, 4);
  EXPECT_STREQ(legend.texts[0], "Number of clusters in one block:  63");
  EXPECT_STREQ(legend.texts[1], "   Used space   ");
  EXPECT_STREQ(legend.texts[2], "   Used space / Free space   ");
  EXPECT_STREQ(legend.texts[3], "   Free space   ");

  setEntry(7, 0x0FFFFFF8);
  ASSERT_EQ(countOccupancyMap(&map_, 400, 300), 0);
  buildMapLegend(map_, &legend);
  ASSERT_EQ(legend.count, 5);
  EXPECT_STREQ(legend.texts[4], "   Errors FAT = 1  ");
}

TEST_F(OccupancyMapTest, LegendStylesFollowTheCellColours) {
  EXPECT_FALSE(mapLegendStyles[0].coloured);
  EXPECT_FALSE(mapLegendStyles[0].centred);  // the block size stands at the left
  const MapCellState backgrounds[] = {CellAllUsed, CellPartlyUsed, CellNoneUsed, CellFaulty};
  const bool white[] = {true, false, false, true};
  // Text 0 is the plain block size line, so text i is compared with element i - 1 of the two
  // arrays.
  for (int i = 1; i < MapLegendTexts; ++i) {
    EXPECT_TRUE(mapLegendStyles[i].coloured);
    EXPECT_EQ(mapLegendStyles[i].background, backgrounds[i - 1]);
    EXPECT_EQ(mapLegendStyles[i].whiteText, white[i - 1]);
    EXPECT_TRUE(mapLegendStyles[i].centred);
  }
  // Listed in the order of the cell states, since the colour table is indexed by state: blue,
  // cyan, green, red.
  const MapColour expected[] = {{0, 0, 180}, {0, 255, 255}, {0, 180, 0}, {255, 0, 0}};
  for (int s = 0; s < MapCellStates; ++s) {
    EXPECT_EQ(mapCellColours[s].red, expected[s].red);
    EXPECT_EQ(mapCellColours[s].green, expected[s].green);
    EXPECT_EQ(mapCellColours[s].blue, expected[s].blue);
  }
}

// An empty map is a success, not an error: the return is 0 and no cells are allocated. The first
// case has no clusters, the second has 998 but a pane too small for a cell.
TEST_F(OccupancyMapTest, NothingIsCountedWithoutAWholeCellOrACluster) {
  makeFat1(2, FatFree);
  ASSERT_EQ(countOccupancyMap(&map_, 400, 300), 0);
  EXPECT_EQ(map_.cells, nullptr);
  EXPECT_EQ(map_.grid.cellCount, 0u);
  // The first table is given up before makeFat1 overwrites its pointer.
  resetRecorderDisk();
  makeFat1(1000, FatEndOfChain);
  ASSERT_EQ(countOccupancyMap(&map_, 4, 4), 0);
  EXPECT_EQ(map_.cells, nullptr);
  MapLegend legend;
  buildMapLegend(map_, &legend);
  EXPECT_STREQ(legend.texts[0], "Number of clusters in one block:   0");
  EXPECT_EQ(legend.count, 4);
}

// A known cluster count alone is not enough; the table must be in memory as well.
TEST_F(OccupancyMapTest, MapNeedsAKnownDiskAndItsTable) {
  EXPECT_FALSE(occupancyMapAvailable());
  recorderDisk.fs1ClusterCount = 512;
  EXPECT_FALSE(occupancyMapAvailable());
  resetRecorderDisk();
  makeFat1(512, FatFree);
  EXPECT_TRUE(occupancyMapAvailable());
}

TEST_F(OccupancyMapTest, NoMemoryForTheCellsIsReported) {
  makeFat1(1000, FatEndOfChain);
  // Replaced after the table is made, so that the allocation that fails is the one for the cells.
  sys.allocPages = [](uint64_t) -> void* { return nullptr; };
  EXPECT_EQ(countOccupancyMap(&map_, 400, 300), -1);
  EXPECT_EQ(map_.cells, nullptr);
  ASSERT_EQ(fake::boxes.size(), 1u);
  // rfind with position 0 tests whether the text begins with these words.
  EXPECT_EQ(fake::boxes[0].text.rfind("There is no free memory for work.", 0), 0u)
      << fake::boxes[0].text;
}

TEST_F(OccupancyMapTest, CountsTheTableOfADiskImage) {
  image::DiskImage disk;
  disk.addFile(image::DiskImage::Root, "a", "str", 3 * 524288);
  uint32_t broken = disk.addFile(image::DiskImage::Root, "b", "str", 524288);
  // An entry equal to the cluster count is the first value outside the table, which makes this
  // file's single cluster faulty.
  disk.setFat1(broken, disk.fs1ClusterCount());
  savePlainDrive(0);
  saveDrive(1, disk);
  attach(2);
  // The disk has to be found before its table can be loaded.
  ASSERT_EQ(findRecorderDisk(), 0);
  ASSERT_EQ(loadFat1(), 0);
  ASSERT_TRUE(occupancyMapAvailable());
  ASSERT_EQ(countOccupancyMap(&map_, 400, 300), 0);
  // The root directory is cluster 1, not shown; the files take clusters 2 to 5.
  EXPECT_EQ(map_.clusters, disk.fs1ClusterCount() - 2);
  EXPECT_EQ(map_.grid.clustersPerCell, 1u);
  EXPECT_EQ(map_.usedClusters, 3u);
  EXPECT_EQ(map_.faultyEntries, 1u);
  EXPECT_EQ(stateCounts()[CellAllUsed], 3u);
  // With one cluster per cell the cell number is the cluster number less 2: cluster 5 is cell 3.
  EXPECT_EQ(mapCellState(map_, broken - 2), CellFaulty);
}

}  // namespace
