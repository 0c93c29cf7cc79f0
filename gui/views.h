// The engine's views as the Windows program fills them: one function per window or
// dialog module that installs its table, and the few entry points the main window
// calls.
#pragma once

#include <windows.h>

void installMessageBoxes();
void installPleaseWait();
void installProgressDialogs();
void installExistingFileDialogs();
void installTargetDialogs();  // save-file, browse-for-folder, not-enough-space
void installExportPanel();
void installOptionsDialog();

// The service trace: its window class and the window over the main window's tree.
ATOM registerTraceClass();
HWND createTraceWindow();
// Draws the trace list less often while the program is busy.
void setTraceBusy(bool busy);

// The occupancy map: its two window classes and the main window's command.
ATOM registerMapClasses();
int openOccupancyMap();

// The About box.
void showAboutBox();
