// The service-trace window "SpTest": a list of every trace line over the main
// window's tree, and the button that saves the lines to the dated dump file and
// closes the window for the rest of the run; closing the window saves them too.
#include <string>

#include "base/main_window.h"
#include "base/trace.h"
#include "base/trace_file.h"
#include "gui/app.h"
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

LRESULT CALLBACK traceProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      RECT client;
      GetClientRect(window, &client);
      int w = client.right;
      int h = client.bottom;
      gList = CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"",
                              WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 6, 6, w - 12, h - 42,
                              window, reinterpret_cast<HMENU>(ListId), app.instance, nullptr);
      HWND button =
          CreateWindowExW(0, L"button", L"Save dump for compress and send to Oxbane",
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP, (w - 300) / 2, h - 34, 300, 24,
                          window, reinterpret_cast<HMENU>(SaveButton), app.instance, nullptr);
      if (!gList || !button) return -1;
      SendMessageW(gList, WM_SETFONT, reinterpret_cast<WPARAM>(app.treeFont), FALSE);
      SendMessageW(gList, LB_SETHORIZONTALEXTENT, 20480, 0);
      SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(app.dialogFont), FALSE);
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
