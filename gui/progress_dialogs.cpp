// The progress dialogs of a copy or a search (template 3 for one file, template 8 for a
// folder or group copy) and of the disk's image (template 20): texts, the white bars filled dark
// blue, the message pump between clusters, and the Abort button, which Esc presses too. While a
// dialog is up the main window is disabled, as under a modal dialog, and given back as it was
// before the dialog goes.
#include "app/dialog_texts.h"
#include "base/progress.h"
#include "gui/app.h"
#include "gui/views.h"

namespace {

constexpr COLORREF BarColour = RGB(0, 0, 128);

HWND gDialog = nullptr;
int gDialogTemplate = 0;
bool gMainWasEnabled = true;  // before the dialog disabled it

// How far each bar is filled, so that a repaint draws it again.
struct BarFill {
  int id;
  int right;  // -1: empty
  WNDPROC staticProcedure;
};
BarFill gBars[] = {{BarSingle, -1, nullptr},
                   {BarFile, -1, nullptr},
                   {BarJob, -1, nullptr},
                   {BarImage, -1, nullptr}};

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
  LRESULT result = CallWindowProcW(bar->staticProcedure, control, message, wParam, lParam);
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
            SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(barProcedure)));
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

// The main window, and the window that owns the dialog, get their input back before the
// dialog goes, so that the system activates the owner and not another program's window.
void destroyDialog() {
  if (!gDialog) return;
  HWND owner = GetWindow(gDialog, GW_OWNER);
  if (app.mainWindow) EnableWindow(app.mainWindow, gMainWasEnabled ? TRUE : FALSE);
  if (owner && owner != app.mainWindow) EnableWindow(owner, TRUE);
  DestroyWindow(gDialog);
  gDialog = nullptr;
  gDialogTemplate = 0;
}

int openTemplate(int dialogTemplate) {
  if (gDialog && gDialogTemplate == dialogTemplate) {
    // The next step of a command in the dialog that stayed up: its bars start empty.
    for (BarFill& bar : gBars)
      bar.right = -1;
    InvalidateRect(gDialog, nullptr, TRUE);
    return 0;
  }
  bool mainEnabled = gDialog ? gMainWasEnabled : app.mainWindow && IsWindowEnabled(app.mainWindow);
  destroyDialog();
  gMainWasEnabled = mainEnabled;
  gDialog = CreateDialogParamW(app.instance, MAKEINTRESOURCEW(dialogTemplate), dialogOwner(),
                               dialogProcedure, 0);
  if (!gDialog) return -1;
  gDialogTemplate = dialogTemplate;
  if (app.mainWindow) EnableWindow(app.mainWindow, FALSE);
  // The image's dialog has a caption; the copy's texts are all set by the engine.
  if (dialogTemplate == TemplateImageProgress) applyDialogTexts(gDialog, dialogTemplate);
  ShowWindow(gDialog, SW_SHOW);
  UpdateWindow(gDialog);
  return 0;
}

int open(bool isDouble) {
  return openTemplate(isDouble ? TemplateDoubleProgress : TemplateSingleProgress);
}

int openImage() {
  return openTemplate(TemplateImageProgress);
}

void close() {
  destroyDialog();
}

void setText(int control, const char* text) {
  if (gDialog) setItemText(gDialog, control, text);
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
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // The loop that waits for it gets it again after the copy.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    // Esc is Abort wherever the program's focus is; the dialog's own keys (Tab, Enter,
    // Space on Abort) work as in any dialog.
    if (gDialog && message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) {
      progressAbortPressed();
      continue;
    }
    if (gDialog && IsDialogMessageW(gDialog, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // A message box of the work (owned by the main window) gives the main window its input
  // back when it closes: the dialog keeps it disabled.
  if (gDialog && app.mainWindow && IsWindowEnabled(app.mainWindow))
    EnableWindow(app.mainWindow, FALSE);
}

const ProgressView gView = {open,    close,    setText,      barExtent,
                            fillBar, clearBar, pumpMessages, openImage};

}  // namespace

void installProgressDialogs() {
  setProgressView(&gView);
}
