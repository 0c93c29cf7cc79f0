// Disk images in the program: an image file opened as the recorder disk (named on the
// command line, dropped on the main window or chosen in the open-file dialog) and read
// with its map; and the image of the recorder disk made in the order of value, with its
// progress dialog, its map window and its report, after which the user may work through
// it (every read of the disk passing through the image) until the session ends. The
// windows are the front end's.
#pragma once

#include <cstddef>
#include <string>

#include "image/image_cells.h"
#include "image/imager.h"

// The name the save-file dialog proposes for a new image.
inline constexpr char ImageProposedName[] = "recorder disk.img";

struct DiskImageView {
  // The open-file dialog with its title and filter (pairs of NUL-ended texts, an empty
  // one last): 0 with the chosen full path, -1 when cancelled.
  int (*openFile)(const char* title, const char* filter, char* path, size_t size);
  // The map window of the image being made, drawn from imageMapCells, over the main
  // window; refreshMap redraws it while it is open.
  void (*openMap)();
  void (*refreshMap)();
  // The report at the end of the image; returns when it is closed.
  void (*showReport)(const char* text);
};

// The view in use; nullptr: no dialog is shown (the open-file dialog is cancelled).
void setDiskImageView(const DiskImageView* view);

// The image given at the program's start: the drives are that image alone, and the
// title names it.
void useImageAtStart(const char* path);

// Opens the image file as the recorder disk from now on: the disk in hand is closed (an
// image worked through saved first), the image is scanned as a disk is, and the title
// names it. 0, or -1 when no recorder disk is in it (told; the tree is then empty).
int openDiskImage(const char* path);

// "Open a disk image...": the open-file dialog, then openDiskImage. 0, or -1.
int openImageCommand();

// "Make an image of the disk...": the save-file dialog for the image (an image chosen
// with its map goes on from it; while the disk is worked through an image, that image
// goes on), the disk scanned again through it, the chosen files kept, then every area of
// the disk imaged with the progress dialog and the map window, the report, and the
// question whether to work from the image from now on. 0 when every sector is in the
// image; -1 otherwise (stopped, failed, or sectors left unreadable).
int makeImageCommand();

// The cells of the image being made or worked through for a pane of width x height
// pixels of a 96-DPI screen; false when there is none.
bool imageMapCells(int width, int height, ImageCells* cells);

// The lines of the progress dialog for a state: each control's text.
struct ImageProgressLines {
  std::string area, phase, rescued, bad, rate;
};
ImageProgressLines imageProgressLines(const ImageProgressState& state);

// The report: the image's path, what it holds of each area, and the recordings and
// files with bytes it does not hold (each with those bytes), every line ended by lineEnd.
std::string imageReportText(const std::string& imagePath, const ImageReport& report,
                            const char* lineEnd);
