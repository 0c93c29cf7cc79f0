#include "gui/app.h"

#include <cwchar>
#include <string>

#include "app/dialog_texts.h"
#include "base/messages.h"

App app;

HWND dialogOwner() {
  return app.owner && IsWindow(app.owner) ? app.owner : app.mainWindow;
}

HWND setDialogOwner(HWND window) {
  HWND before = app.owner;
  app.owner = window;
  return before;
}

UINT windowDpi(HWND window) {
  // The system's from Windows 10 on; found once.
  using DpiForWindow = UINT(WINAPI*)(HWND);
  static DpiForWindow forWindow = reinterpret_cast<DpiForWindow>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (forWindow && window) {
    UINT dpi = forWindow(window);
    if (dpi > 0) return dpi;
  }
  HDC screen = GetDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

namespace {

HFONT makeFont(int height, BYTE charSet, BYTE pitchAndFamily, const wchar_t* face) {
  LOGFONTW font = {};
  font.lfHeight = height;
  font.lfCharSet = charSet;
  font.lfPitchAndFamily = pitchAndFamily;
  wcscpy(font.lfFaceName, face);
  return app.createFont(&font);
}

}  // namespace

HFONT makeDialogFont(UINT dpi) {
  return makeFont(scaled(16, dpi), ANSI_CHARSET, 0, L"MS Sans Serif");
}

HFONT makeFixedFont(UINT dpi) {
  return makeFont(scaled(15, dpi), DEFAULT_CHARSET, FF_MODERN, L"Courier New");
}

void setText(HWND window, const char* text) {
  SetWindowTextW(window, widen(text).c_str());
}

void setItemText(HWND dialog, int id, const char* text) {
  SetDlgItemTextW(dialog, id, widen(text).c_str());
}

std::string windowText(HWND window) {
  int length = GetWindowTextLengthW(window);
  if (length <= 0) return std::string();
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  int got = GetWindowTextW(window, text.data(), length + 1);
  return narrow(text.c_str(), got);
}

RECT mainWindowRect() {
  RECT rect = {};
  if (!IsIconic(app.mainWindow)) {
    GetWindowRect(app.mainWindow, &rect);
    return rect;
  }
  WINDOWPLACEMENT placement = {};
  placement.length = sizeof placement;
  if (!GetWindowPlacement(app.mainWindow, &placement)) return rect;
  // The placement counts from the work area's corner, the screen from the monitor's.
  rect = placement.rcNormalPosition;
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoW(MonitorFromRect(&rect, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
    OffsetRect(&rect, monitor.rcWork.left - monitor.rcMonitor.left,
               monitor.rcWork.top - monitor.rcMonitor.top);
  }
  return rect;
}

RECT mainControlRect(int id) {
  RECT rect = {};
  HWND control = GetDlgItem(app.mainWindow, id);
  if (!control || !GetWindowRect(control, &rect) || !IsIconic(app.mainWindow)) return rect;
  // The control's place in the client area holds while the window is minimised; the
  // client area of the restored window begins inside its frame.
  MapWindowPoints(HWND_DESKTOP, app.mainWindow, reinterpret_cast<POINT*>(&rect), 2);
  RECT frame = {};
  AdjustWindowRectEx(&frame,
                     static_cast<DWORD>(GetWindowLongW(app.mainWindow, GWL_STYLE)) &
                         ~static_cast<DWORD>(WS_MINIMIZE),
                     FALSE, static_cast<DWORD>(GetWindowLongW(app.mainWindow, GWL_EXSTYLE)));
  RECT main = mainWindowRect();
  OffsetRect(&rect, main.left - frame.left, main.top - frame.top);
  return rect;
}

void centreDialog(HWND dialog, int offset) {
  RECT own;
  if (!app.mainWindow || !GetWindowRect(dialog, &own)) return;
  RECT main = mainWindowRect();
  int left = (main.left + main.right) / 2 - (own.right - own.left) / 2;
  int top = (main.top + main.bottom) / 2 - (own.bottom - own.top) / 2 + offset;
  SetWindowPos(dialog, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {

bool isGroupBox(HWND control) {
  return (GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

}  // namespace

void applyDialogTexts(HWND dialog, int dialogTemplate) {
  int count = 0;
  const DialogText* texts = dialogTexts(dialogTemplate, &count);
  for (int i = 0; i < count; ++i) {
    const char* text = messageText(texts[i].message);
    HWND control = GetDlgItem(dialog, texts[i].control);
    if (texts[i].control == DialogCaption) {
      setText(dialog, text);
    } else if (control && isGroupBox(control) && *text) {
      // A group box draws its caption clipped to the caption's own width, and the last
      // letter's ink may reach past that width (in Russian, "время" and "записи" do):
      // a blank after the caption gives it room before the frame's line.
      setText(control, (std::string(text) + " ").c_str());
    } else {
      setItemText(dialog, texts[i].control, text);
    }
  }
}

INT_PTR redLabel(HDC dc) {
  SetTextColor(dc, RGB(255, 0, 0));
  SetBkColor(dc, app.background);
  return reinterpret_cast<INT_PTR>(app.backgroundBrush);
}

void setSystemIcon(HWND dialog, int control, LPCSTR icon) {
  SendDlgItemMessageW(dialog, control, STM_SETICON,
                      reinterpret_cast<WPARAM>(LoadIconA(nullptr, icon)), 0);
}

ATOM registerWindowClass(const wchar_t* name, WNDPROC procedure) {
  WNDCLASSW windowClass = {};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = app.instance;
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = app.backgroundBrush;
  windowClass.lpszClassName = name;
  return RegisterClassW(&windowClass);
}
