/*
 * Reduces an image's map to a grid of coloured cells and the legend that explains them.
 * countImageCells takes the totals, chooses how many bytes a cell stands for, lets the map's
 * blocks mark the cells they touch and turns the marks into states. buildImageLegend then words
 * the totals and block size from that result, so it needs the count first.
 */
#include "image/image_cells.h"

#include <algorithm>
#include <cstdio>

#include "base/message_ids.h"
#include "base/messages.h"

const MapColour imageCellColours[ImageCellStates] = {
    {0, 180, 0},      // rescued: green
    {0, 255, 255},    // partly: cyan
    {160, 160, 160},  // not tried: grey
    {255, 0, 0},      // unreadable: red
};

namespace {

enum CellFlag : uint8_t { HasFinished = 1, HasNotTried = 2, HasFailed = 4 };

// One failed byte outweighs the rest, so flags 5 give unreadable; finished with not tried, 3,
// gives partly, and a cell without finished bytes counts as not tried.
ImageCellState stateOf(uint8_t flags) {
  if (flags & HasFailed) return ImageCellUnreadable;
  if (!(flags & HasFinished)) return ImageCellNotTried;
  return flags & HasNotTried ? ImageCellPartly : ImageCellRescued;
}

}  // namespace

void countImageCells(const ImageMap& map, int width, int height, ImageCells* cells) {
  *cells = ImageCells{};
  MapGrid& grid = cells->grid;
  grid.columns = width > 0 ? static_cast<uint32_t>(width / MapCellPixels) : 0;
  grid.rows = height > 0 ? static_cast<uint32_t>(height / MapCellPixels) : 0;
  // Taken before the early return below, so a pane too small for a cell still gets the totals.
  cells->rescued = map.bytes(MapFinished);
  cells->notTried = map.bytes(MapNonTried);
  cells->unreadable = map.size() - cells->rescued - cells->notTried;
  uint64_t places = static_cast<uint64_t>(grid.columns) * grid.rows;
  if (places == 0 || map.size() == 0) return;
  uint64_t sectors = (map.size() + 511) / 512;
  // Rounded up to whole sectors so that the cells fit the grid: 1,000,000 bytes are 1954 sectors,
  // which over 100 places makes 20 sectors or 10240 bytes a cell, and 98 cells are drawn.
  cells->bytesPerCell = (sectors + places - 1) / places * 512;
  grid.cellCount =
      static_cast<uint32_t>((map.size() + cells->bytesPerCell - 1) / cells->bytesPerCell);
  std::vector<uint8_t> flags(grid.cellCount, 0);
  // Each block marks the cells it reaches: one pass over the blocks and the cells.
  map.forEach(0, map.size(), [&](const MapBlock& block) {
    uint8_t flag = block.status == MapFinished   ? HasFinished
                   : block.status == MapNonTried ? HasNotTried
                                                 : HasFailed;
    uint64_t first = block.pos / cells->bytesPerCell;
    // The block's last byte decides, so with cells of 10240 bytes a block of 10240 from 0 marks
    // cell 0 alone.
    uint64_t last = (block.pos + block.size - 1) / cells->bytesPerCell;
    for (uint64_t cell = first; cell <= last && cell < flags.size(); ++cell)
      flags[cell] |= flag;
  });
  cells->states.resize(flags.size());
  std::transform(flags.begin(), flags.end(), cells->states.begin(),
                 [](uint8_t value) { return static_cast<uint8_t>(stateOf(value)); });
}

std::string byteSizeText(uint64_t bytes) {
  char text[64];
  if (bytes < 1024) {
    snprintf(text, sizeof text, "%llu B", static_cast<unsigned long long>(bytes));
  } else if (bytes < (uint64_t{1} << 20)) {
    snprintf(text, sizeof text, "%.1f KiB", bytes / 1024.0);
  } else if (bytes < (uint64_t{1} << 30)) {
    snprintf(text, sizeof text, "%.1f MiB", bytes / 1048576.0);
  } else {
    snprintf(text, sizeof text, "%.2f GiB", bytes / 1073741824.0);
  }
  return text;
}

void buildImageLegend(const ImageCells& cells, ImageLegendItem legend[ImageLegendTexts]) {
  char block[256];
  // The message is the format string itself, so its translations must keep one placeholder for a
  // string.
  snprintf(block, sizeof block, messageText(MsgImageBlockSize),
           byteSizeText(cells.bytesPerCell).c_str());
  auto figure = [](int message, uint64_t bytes) {
    return std::string(messageText(message)) + " " + byteSizeText(bytes);
  };
  legend[0] = {block, false, ImageCellRescued, false};
  legend[1] = {figure(MsgImageRescued, cells.rescued), true, ImageCellRescued, true};
  legend[2] = {messageText(MsgImagePartly), true, ImageCellPartly, false};
  legend[3] = {figure(MsgImageNotTried, cells.notTried), true, ImageCellNotTried, false};
  legend[4] = {figure(MsgImageUnreadable, cells.unreadable), true, ImageCellUnreadable, true};
}
