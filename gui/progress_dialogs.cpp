// The progress dialogs of a copy (template 3 for one file, template 8 for a folder or
// group copy): texts, the white bars filled dark blue, the message pump between
// clusters, and the Abort button.
#include "base/progress.h"
#include "gui/app.h"
#include "gui/views.h"

namespace {

constexpr COLORREF BarColour = RGB(0, 0, 128);

HWND gDialog = nullptr;

// How far each bar is filled, so that a repaint draws it again.
struct BarFill {
  int id;
  int right;  // -1: empty
  WNDPROC staticProcedure;
};
BarFill gBars[] = {{BarSingle, -1, nullptr}, {BarFile, -1, nullptr}, {BarJob, -1, nullptr}};

BarFill* barOf(int id) {
  for (BarFill& bar : gBars) {
    if (bar.id == id) return &bar;
  }
  return nullptr;
}

void paintFill(HWND control, int right) {
  RECT client;
  GetClientRect(control, &client);
  HDC dc = GetDC(control);
  HPEN pen = CreatePen(PS_SOLID, 1, BarColour);
  HBRUSH brush = CreateSolidBrush(BarColour);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  Rectangle(dc, client.left, client.top, right, client.bottom);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
  ReleaseDC(control, dc);
}

LRESULT CALLBACK barProcedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  BarFill* bar = barOf(GetDlgCtrlID(control));
  LRESULT result = CallWindowProcA(bar->staticProcedure, control, message, wParam, lParam);
  if (message == WM_PAINT && bar->right >= 0) paintFill(control, bar->right);
  return result;
}

INT_PTR CALLBACK dialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      centreDialog(dialog, 40);
      for (BarFill& bar : gBars) {
        bar.right = -1;
        HWND control = GetDlgItem(dialog, bar.id);
        if (!control) continue;
        bar.staticProcedure = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(barProcedure)));
      }
      return TRUE;
    case WM_CTLCOLORSTATIC: {
      int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
      if (barOf(id)) return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) progressAbortPressed();
      return TRUE;
  }
  (void)lParam;
  return FALSE;
}

void close() {
  if (!gDialog) return;
  // A window that a busy command disabled gets its turn back before the dialog goes,
  // or the system activates another program's window and it falls behind.
  HWND owner = GetWindow(gDialog, GW_OWNER);
  if (owner) EnableWindow(owner, TRUE);
  DestroyWindow(gDialog);
  gDialog = nullptr;
}

int open(bool isDouble) {
  if (gDialog) close();
  gDialog = CreateDialogParamA(app.instance, MAKEINTRESOURCEA(isDouble ? 8 : 3), dialogOwner(),
                               dialogProcedure, 0);
  if (!gDialog) return -1;
  ShowWindow(gDialog, SW_SHOW);
  UpdateWindow(gDialog);
  return 0;
}

void setText(int control, const char* text) {
  if (gDialog) SetDlgItemTextA(gDialog, control, text);
}

void barExtent(int id, int* left, int* right) {
  RECT client = {};
  if (gDialog) GetClientRect(GetDlgItem(gDialog, id), &client);
  *left = client.left;
  *right = client.right;
}

void fillBar(int id, int right) {
  BarFill* bar = barOf(id);
  if (!gDialog || !bar) return;
  bar->right = right;
  paintFill(GetDlgItem(gDialog, id), right);
}

void clearBar(int id) {
  BarFill* bar = barOf(id);
  if (!gDialog || !bar) return;
  bar->right = -1;
  InvalidateRect(GetDlgItem(gDialog, id), nullptr, TRUE);
  UpdateWindow(GetDlgItem(gDialog, id));
}

void pumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // The loop that waits for it gets it again after the copy.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

const ProgressView gView = {open, close, setText, barExtent, fillBar, clearBar, pumpMessages};

}  // namespace

void installProgressDialogs() {
  setProgressView(&gView);
}
