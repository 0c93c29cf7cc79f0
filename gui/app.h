// What the windows of the Windows program share: the instance, the program icon, the
// main window with its fonts, background colour and brush, and the helpers every
// dialog uses (centring over the main window, catalogue texts, the red label).
#pragma once

#include <windows.h>

#include <string>

#include "platform/utf16_win32.h"

struct App {
  HINSTANCE instance = nullptr;
  int showCommand = SW_SHOWNORMAL;
  HICON icon = nullptr;
  HWND mainWindow = nullptr;
  HFONT dialogFont = nullptr;  // "MS Sans Serif", every control but the tree
  HFONT treeFont = nullptr;    // "Courier New", the tree
  COLORREF background = 0;     // the button-face colour
  HBRUSH backgroundBrush = nullptr;
  HANDLE singleInstanceMark = nullptr;
  // The program's window that owns the boxes and dialogs opened now (the recovery
  // window while it is open); nullptr: the main window.
  HWND owner = nullptr;
  bool minimized = false;
  // Makes the main window's fonts (a test may make it fail).
  HFONT(WINAPI* createFont)(const LOGFONTW* font) = CreateFontIndirectW;
  // A screen's rectangle and work area (a test may give a small screen).
  BOOL(WINAPI* monitorInfo)(HMONITOR monitor, LPMONITORINFO info) = GetMonitorInfoW;
  // The calls that keep the PC awake and block the session's end while work runs (a
  // test may watch them). The two of the session are the system's from Windows Vista
  // on, found when the views are installed; nullptr before.
  EXECUTION_STATE(WINAPI* setExecutionState)(EXECUTION_STATE flags) = SetThreadExecutionState;
  BOOL(WINAPI* blockSessionEnd)(HWND window, LPCWSTR reason) = nullptr;
  BOOL(WINAPI* unblockSessionEnd)(HWND window) = nullptr;
};

extern App app;

// The main window's rectangle on the screen. A minimised window lies off the screen:
// then the rectangle it is restored to, so that what is placed over it is seen.
RECT mainWindowRect();

// A control of the main window on the screen, where mainWindowRect puts the window.
RECT mainControlRect(int id);

// The dots per inch a window is drawn at: its monitor's where the system tells it (per
// monitor awareness), else the screen's.
UINT windowDpi(HWND window);
// A length of a 96-DPI screen at dpi, and back.
inline int scaled(int value, UINT dpi) {
  return MulDiv(value, static_cast<int>(dpi), 96);
}
inline int unscaled(int value, UINT dpi) {
  return MulDiv(value, 96, static_cast<int>(dpi));
}

// Sent to a window that moves to a screen of another DPI, with the new DPI and the
// rectangle proposed there (the headers of the oldest systems the program runs on do
// not name it).
inline constexpr UINT MessageDpiChanged = 0x02E0;

// The program's fonts at dpi, made through app.createFont: the dialog font ("MS Sans
// Serif", 16 pixels high at 96 DPI) of every control but the tree and the trace list,
// and the fixed-pitch font ("Courier New", 15) whose columns line up. nullptr when
// the system cannot make it.
HFONT makeDialogFont(UINT dpi);
HFONT makeFixedFont(UINT dpi);

// The owner of a box or dialog opened now: the window that opened it, so that it comes
// back to the front when the box ends (the main window unless another is set).
HWND dialogOwner();
// Makes window the owner of what opens from now on; the owner before it.
HWND setDialogOwner(HWND window);

// Moves a dialog to the middle of the main window, then offset pixels down.
void centreDialog(HWND dialog, int offset);

// A window's text, and a dialog control's, from the program's UTF-8 and back: the
// windows are the system's Unicode windows.
void setText(HWND window, const char* text);
void setItemText(HWND dialog, int id, const char* text);
std::string windowText(HWND window);

// Sets a dialog's caption and control texts from the current message catalogue.
void applyDialogTexts(HWND dialog, int dialogTemplate);

// The answer to a colour request of a red label: red text on the dialogs' background.
INT_PTR redLabel(HDC dc);

// Registers a class of the program's own windows: redrawn when resized, the arrow
// cursor, the button-face background, no icon. The class atom, 0 on failure.
ATOM registerWindowClass(const wchar_t* name, WNDPROC procedure);

// Puts one of the system's icons into a dialog's icon control.
void setSystemIcon(HWND dialog, int control, LPCSTR icon);

// Control of dialogs that shows the system icon.
inline constexpr int DialogIconControl = 200;
