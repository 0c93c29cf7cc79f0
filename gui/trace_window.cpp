// The service-trace window "SpTest": a list of every trace line over the main
// window's tree, and the button that saves the lines to the dated dump file and
// closes the window for the rest of the run; closing the window saves them too.
#include <string>

#include "base/trace.h"
#include "base/trace_file.h"
#include "gui/app.h"
#include "gui/main_window.h"
#include "gui/views.h"

namespace {

constexpr wchar_t ClassName[] = L"SpTest";
constexpr int ListId = 2001;
constexpr int SaveButton = 1;

HWND gList = nullptr;
bool gSaving = false;  // the dump is being saved: its message box is open
// While the program is busy (a scan that pumps no messages), the list is drawn at
// most this often instead of after every line, which keeps it current without
// spending the scan's time on drawing.
constexpr DWORD BusyRepaintInterval = 100;
bool gBusy = false;
DWORD gLastShown = 0;

// Selects the last line, which scrolls it into view, and draws the list at once.
void showLastLine() {
  LRESULT count = SendMessageW(gList, LB_GETCOUNT, 0, 0);
  SendMessageW(gList, LB_SETCURSEL, static_cast<WPARAM>(count - 1), 0);
  UpdateWindow(gList);
  gLastShown = GetTickCount();
}

void addLine(const char* text) {
  if (!gList) return;
  SendMessageW(gList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(widen(text).c_str()));
  if (!gBusy) {
    showLastLine();
  } else if (GetTickCount() - gLastShown >= BusyRepaintInterval) {
    SendMessageW(gList, WM_SETREDRAW, TRUE, 0);
    showLastLine();
    SendMessageW(gList, WM_SETREDRAW, FALSE, 0);
  }
}

int lineCount() {
  return gList ? static_cast<int>(SendMessageW(gList, LB_GETCOUNT, 0, 0)) : 0;
}

const char* lineAt(int index) {
  static std::string line;
  LRESULT length = SendMessageW(gList, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length < 0) return "";
  std::wstring wide(static_cast<size_t>(length) + 1, L'\0');
  LRESULT got = SendMessageW(gList, LB_GETTEXT, static_cast<WPARAM>(index),
                             reinterpret_cast<LPARAM>(wide.data()));
  line = narrow(wide.c_str(), got > 0 ? static_cast<int>(got) : 0);
  return line.c_str();
}

const TraceView gView = {addLine, lineCount, lineAt};

void forgetTrace() {
  setTraceView(nullptr);
  gList = nullptr;
  gBusy = false;
}

// Saves the dump and closes the window. The saved-file message lets messages through:
// a second press meanwhile is the same request.
void saveAndClose(HWND window) {
  if (gSaving) return;
  gSaving = true;
  saveTraceFile();
  gSaving = false;
  if (IsWindow(window)) DestroyWindow(window);
}

// The list's and the button's fonts at the window's DPI, its own: the main window's
// follow the main window's screen.
HFONT gListFont = nullptr;
HFONT gButtonFont = nullptr;

void deleteFonts() {
  if (gListFont) DeleteObject(gListFont);
  if (gButtonFont) DeleteObject(gButtonFont);
  gListFont = nullptr;
  gButtonFont = nullptr;
}

// The list and the button where the window's client area puts them, in the lengths of
// a 96-DPI screen scaled to dpi, with their fonts at it. -1 when a font cannot be made.
int fitToDpi(HWND window, UINT dpi) {
  HFONT list = makeFixedFont(dpi);
  HFONT button = makeDialogFont(dpi);
  if (!list || !button) {
    if (list) DeleteObject(list);
    if (button) DeleteObject(button);
    return -1;
  }
  auto s = [dpi](int value) { return scaled(value, dpi); };
  RECT client;
  GetClientRect(window, &client);
  int w = client.right;
  int h = client.bottom;
  HWND save = GetDlgItem(window, SaveButton);
  MoveWindow(gList, s(6), s(6), w - s(12), h - s(42), TRUE);
  MoveWindow(save, (w - s(300)) / 2, h - s(34), s(300), s(24), TRUE);
  SendMessageW(gList, WM_SETFONT, reinterpret_cast<WPARAM>(list), TRUE);
  SendMessageW(gList, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(s(20480)), 0);
  SendMessageW(save, WM_SETFONT, reinterpret_cast<WPARAM>(button), TRUE);
  deleteFonts();
  gListFont = list;
  gButtonFont = button;
  return 0;
}

LRESULT CALLBACK traceProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      gList = CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"",
                              WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 0, 0, 0, 0, window,
                              reinterpret_cast<HMENU>(ListId), app.instance, nullptr);
      HWND button = CreateWindowExW(0, L"button", L"Save dump for compress and send to Oxbane",
                                    WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 0, 0, window,
                                    reinterpret_cast<HMENU>(SaveButton), app.instance, nullptr);
      if (!gList || !button) return -1;
      return fitToDpi(window, windowDpi(window));
    }
    case MessageDpiChanged: {
      // Moved to a screen of another DPI: the rectangle the system proposes, the
      // controls placed and lettered at the new DPI.
      const auto* proposed = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(window, nullptr, proposed->left, proposed->top, proposed->right - proposed->left,
                   proposed->bottom - proposed->top, SWP_NOZORDER | SWP_NOACTIVATE);
      fitToDpi(window, HIWORD(wParam));
      return 0;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == SaveButton && HIWORD(wParam) == BN_CLICKED) {
        saveAndClose(window);
        return 0;
      }
      break;
    case WM_CLOSE:
      // Closing the window (Alt+F4) keeps the trace, as its button does.
      saveAndClose(window);
      return 0;
    case WM_DESTROY:
      forgetTrace();
      deleteFonts();
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

void setTraceBusy(bool busy) {
  if (!gList || busy == gBusy) return;
  gBusy = busy;
  SendMessageW(gList, WM_SETREDRAW, busy ? FALSE : TRUE, 0);
  if (!busy) {
    InvalidateRect(gList, nullptr, TRUE);
    showLastLine();
  }
}

ATOM registerTraceClass() {
  return registerWindowClass(ClassName, traceProcedure);
}

HWND createTraceWindow() {
  RECT tree = mainControlRect(ControlTree);
  if (tree.right <= tree.left) return nullptr;
  HWND window =
      CreateWindowExW(0, ClassName, ClassName, WS_POPUP | WS_VISIBLE | WS_THICKFRAME, tree.left + 8,
                      tree.top + 8, tree.right - tree.left - 16, tree.bottom - tree.top - 16,
                      app.mainWindow, nullptr, app.instance, nullptr);
  if (window) setTraceView(&gView);
  return window;
}
