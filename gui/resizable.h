// What a resizable dialog shares: its controls kept at their distance from the edges
// they are anchored to as the dialog grows or shrinks, no smaller than its template,
// and its size as the configuration keeps it.
#pragma once

#include <windows.h>

#include <vector>

// How a control follows the dialog's size.
enum Anchor {
  AnchorGrow = 1,      // wider and taller with the dialog (a list)
  AnchorGrowWide = 2,  // wider only (a label)
  AnchorBottom = 4,    // keeps its distance from the bottom
  AnchorRight = 8,     // keeps its distance from the right
};

struct AnchoredControl {
  int id;
  int anchors;
};

struct ResizableDialog {
  HWND dialog = nullptr;
  SIZE client = {};   // the client area at the start
  SIZE minimum = {};  // the window at the start: it gets no smaller
  struct Placed {
    HWND control;
    int anchors;
    RECT start;  // in the client area
  };
  std::vector<Placed> controls;
  SIZE opened = {};  // the window once opened, with the size kept for it
};

// Notes the dialog's controls where the template put them, then gives the dialog the
// size the configuration kept for window (settings/window_layout), if any.
void startResizable(ResizableDialog* resizable, HWND dialog, const AnchoredControl* controls,
                    int count, int window);
// Handles WM_SIZE and WM_GETMINMAXINFO; true when it was one of them.
bool resizableMessage(ResizableDialog* resizable, UINT message, WPARAM wParam, LPARAM lParam);
// The dialog's size now, in pixels of a 96-DPI screen (as the configuration keeps it).
SIZE resizableSize(const ResizableDialog& resizable);
// Whether the user gave the dialog another size since it opened.
bool resizableChanged(const ResizableDialog& resizable);
