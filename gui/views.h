// The engine's views as the Windows program fills them: one function per window or
// dialog module that installs its table, and the few entry points the main window
// calls.
#pragma once

#include <windows.h>

#include <string>

void installMessageBoxes();
void installPleaseWait();
void installProgressDialogs();
void installExistingFileDialogs();
void installTargetDialogs();  // save-file, browse-for-folder, not-enough-space
void installOptionsDialog();
void installMenuCommands();    // the rescue report and the recovery window
void installSha256();          // the hash of the checksum list
void installKeepAwake();       // the PC awake and the session's end blocked during work
void installShellOpen();       // samples in the user's player, folders in the file manager
void installDiskImageViews();  // the open-file dialog for images, the image's report
void installReadWait();        // the windows answered while a read of the disk runs

// A common dialog's filter in UTF-16: the pairs of NUL-ended texts, an empty one last.
std::wstring wideFilter(const char* filter);

struct RecoveryList;
void showRescueReport(const char* text);
void showRecoveryWindow(const RecoveryList& list);

// The commands beyond the buttons (shell/menu_commands) in the system menu and the
// tree's context menu: whether an id is one of them, their items added to the system
// menu, their texts, greying and ticks brought up to date in a menu that holds them,
// the context menu at a screen position (-1: at the selected item), which runs the
// chosen command on the item it was opened on, and the tree's keys that open it
// (Shift+F10, the menu key).
bool isMenuCommand(int id);
void addSystemMenuCommands(HWND window);
void updateCommandMenu(HMENU menu, intptr_t item = 0);
void showTreeMenu(HWND window, HWND tree, LPARAM position);
void openMenuByKeys(HWND tree);

// The service trace: its window class and the window over the main window's tree.
ATOM registerTraceClass();
HWND createTraceWindow();
// Draws the trace list less often while the program is busy.
void setTraceBusy(bool busy);

// The occupancy map: its two window classes and the main window's command.
ATOM registerMapClasses();
int openOccupancyMap();
// The same window drawing the map of the image being made (rescued, partly, not tried,
// unreadable) as it grows: opened, or redrawn from the image's map now.
void openImageMap();
void refreshImageMap();

// The hook of the catalogue export's save dialog: its export folder panel.
UINT_PTR CALLBACK exportPanelProcedure(HWND panel, UINT message, WPARAM wParam, LPARAM lParam);

// The About box.
void showAboutBox();
