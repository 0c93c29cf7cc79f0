// The main window's state that the commands share: whether the last scan showed a disk,
// the commands that need one, and the buttons' captions in the language in use. What
// changes in the window is told through the main window view (base/main_view).
#pragma once

#include "base/main_view.h"

// Set when the last scan showed no disk.
extern bool noDisk;

// After a scan: the commands that need a disk are given, or taken away when it showed
// none, and noDisk says which.
void setDiskShown(bool shown);

// The captions of Copy, Options, Quit, Clear and the catalogue's text.
MainCaptions mainCaptions();
// The captions told again, after the language changed.
void refreshCaptions();
