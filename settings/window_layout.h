// What the configuration keeps of the resizable windows: the size the user gave the
// main window, the recovery window and the rescue report, and the widths of the
// recovery window's columns, all in pixels of a 96-DPI screen (the front end scales
// them to the screen's DPI). Nothing kept means the window's first size and columns
// fitted to their cells. Changes are written to the configuration file when the window
// closes.
#pragma once

#include <cstdint>

enum LayoutWindow {
  LayoutRecoveryWindow,
  LayoutRescueReport,
  LayoutMainWindow,
};

// The columns whose widths are kept.
inline constexpr int LayoutColumnCount = 8;
// Widths are kept in steps of this many pixels, up to 255 steps.
inline constexpr int LayoutColumnStep = 4;

// The kept size of the window: true with width and height set, false when none is
// kept.
bool keptWindowSize(int window, int* width, int* height);
// Keeps a size (sizes beyond 16 bits are cut to 65,535); true when it changed.
bool keepWindowSize(int window, int width, int height);

// The kept width of a column, 0 when none is kept.
int keptColumnWidth(int column);
// Keeps a width, rounded to the nearest step (at least one step, at most 255); true when
// it changed.
bool keepColumnWidth(int column, int width);

// A window closing: keeps its size and its columns' widths (columnCount of them, none
// for a window without columns) and writes the configuration file when anything
// changed. 0, or -1 after a message.
int rememberWindow(int window, int width, int height, const int* widths, int columnCount);
