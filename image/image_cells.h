// The image's map drawn as the occupancy map is: the device's bytes in a grid of cells
// of 5 x 5 pixels, each cell a block of consecutive bytes coloured by what the image
// holds of it (all of it, part of it, nothing tried yet, or something unreadable), with
// the legend's texts and every colour, so that any view draws it from these alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disk/image_map.h"
#include "disk/occupancy_map.h"

// What a cell shows; the order of the colour table. A cell with a byte that failed is
// unreadable whatever else it holds, so that no trouble hides in a block.
enum ImageCellState {
  ImageCellRescued,
  ImageCellPartly,
  ImageCellNotTried,
  ImageCellUnreadable,
  ImageCellStates
};
extern const MapColour imageCellColours[ImageCellStates];

struct ImageCells {
  MapGrid grid;                 // columns, rows and the cells drawn (clustersPerCell unused)
  uint64_t bytesPerCell = 0;    // whole sectors; 0 when nothing is counted
  std::vector<uint8_t> states;  // ImageCellState of each cell drawn
  uint64_t rescued = 0;
  uint64_t unreadable = 0;
  uint64_t notTried = 0;
};

// Counts the map for a pane of width x height pixels of a 96-DPI screen. A pane without
// a whole cell, or an empty map, counts nothing.
void countImageCells(const ImageMap& map, int width, int height, ImageCells* cells);

// The legend row: the block's size, then each state with the bytes in it (the partly
// rescued cells without a figure). Texts from the current catalogue.
inline constexpr int ImageLegendTexts = 5;
struct ImageLegendItem {
  std::string text;
  bool coloured;
  ImageCellState background;
  bool whiteText;
};
void buildImageLegend(const ImageCells& cells, ImageLegendItem legend[ImageLegendTexts]);

// A size for the user: bytes below 1 KiB, else KiB, MiB or GiB with one or two decimals.
std::string byteSizeText(uint64_t bytes);
