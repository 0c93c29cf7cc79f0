// The progress dialogs of a copy or a search (template 3 for one file, template 8 for a
// folder or group copy) and of the disk's image (template 20): texts, the white bars filled dark
// blue, the message pump between clusters, and the Abort button, which Esc presses too. While a
// dialog is up the main window is disabled, as under a modal dialog, and given back as it was
// before the dialog goes.
#include <algorithm>
#include <string>

#include "app/dialog_texts.h"
#include "app/progress_dialogs.h"
#include "gui/app.h"
#include "gui/views.h"

namespace {

// The controls of the three templates.
enum ProgressControlId {
  ProgressAbortButton = 2,
  ProgressFileText = 201,
  ProgressSpeed = 202,
  ProgressFileRemaining = 203,
  ProgressFilePercent = 204,
  ProgressFileElapsed = 205,
  ProgressFileRemainingLabel = 206,
  ProgressFileElapsedLabel = 207,
  ProgressJobTitle = 211,
  ProgressJobRemaining = 213,
  ProgressJobPercent = 214,
  ProgressJobElapsed = 215,
  ProgressJobRemainingLabel = 216,
  ProgressJobElapsedLabel = 217,
  ImageProgressArea = 221,
  ImageProgressPhase = 222,
  ImageProgressRescued = 223,
  ImageProgressBad = 224,
  ImageProgressRate = 225,
};

enum ProgressBarId { BarSingle = 300, BarFile = 301, BarJob = 302, BarImage = 303 };

constexpr COLORREF BarColour = RGB(0, 0, 128);

HWND gDialog = nullptr;
int gDialogTemplate = 0;
bool gMainWasEnabled = true;  // before the dialog disabled it
ProgressState gShown;         // what the dialog's texts show

// How far each bar is filled, so that a repaint draws it again.
struct BarFill {
  int id;
  int right;  // -1: empty
  WNDPROC staticProcedure;
  uint32_t begun;  // the line's bar drawn
  int drawn;       // the right edge last painted, from the left edge when empty
};
BarFill gBars[] = {{BarSingle, -1, nullptr, 0, 0},
                   {BarFile, -1, nullptr, 0, 0},
                   {BarJob, -1, nullptr, 0, 0},
                   {BarImage, -1, nullptr, 0, 0}};

BarFill* barOf(int id) {
  for (BarFill& bar : gBars) {
    if (bar.id == id) return &bar;
  }
  return nullptr;
}

// Also called outside WM_PAINT, hence GetDC. Rectangle leaves out the right and bottom edges: with
// left 0 and right 50 it fills columns 0 to 49.
void paintFill(HWND control, int right) {
  RECT client;
  GetClientRect(control, &client);
  HDC dc = GetDC(control);
  HPEN pen = CreatePen(PS_SOLID, 1, BarColour);
  HBRUSH brush = CreateSolidBrush(BarColour);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  Rectangle(dc, client.left, client.top, right, client.bottom);
  // The pen and brush must be out of the DC before they are deleted, so the old ones go back
  // first.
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

int open(ProgressKind kind, const ProgressLabels& labels) {
  int dialogTemplate = kind == ProgressImage    ? TemplateImageProgress
                       : kind == ProgressDouble ? TemplateDoubleProgress
                                                : TemplateSingleProgress;
  if (openTemplate(dialogTemplate) != 0) return -1;
  gShown = ProgressState{};
  for (BarFill& bar : gBars)
    bar.begun = 0;
  if (kind == ProgressImage) return 0;
  setItemText(gDialog, ProgressAbortButton, labels.abort);
  setItemText(gDialog, ProgressFileRemainingLabel, labels.remaining);
  setItemText(gDialog, ProgressFileElapsedLabel, labels.elapsed);
  if (kind == ProgressDouble) {
    setItemText(gDialog, ProgressJobRemainingLabel, labels.remaining);
    setItemText(gDialog, ProgressJobElapsedLabel, labels.elapsed);
  }
  return 0;
}

void close() {
  destroyDialog();
}

// A text is set when it has changed; an empty one is not shown yet.
void showText(int control, const std::string& text, const std::string& before) {
  if (gDialog && !text.empty() && text != before) setItemText(gDialog, control, text.c_str());
}

// The bar is filled dark blue from its left edge as far as the line is done, painted
// only when it has grown by more than a pixel; a new bar of the line starts it white.
void showBar(int id, const ProgressLine& line) {
  BarFill* bar = barOf(id);
  HWND control = gDialog ? GetDlgItem(gDialog, id) : nullptr;
  if (!bar || !control) return;
  RECT client = {};
  GetClientRect(control, &client);
  if (line.begun != bar->begun) {
    bar->begun = line.begun;
    bar->drawn = client.left;
    if (bar->right >= 0) {
      bar->right = -1;
      InvalidateRect(control, nullptr, TRUE);
      UpdateWindow(control);
    }
  }
  if (line.total == 0) return;
  double width = client.right - client.left + 1;
  if (width <= 0) return;
  double exact = client.left + line.done * width / line.total;
  if (exact - bar->drawn <= 1) return;
  bar->drawn = static_cast<int>(std::min<double>(exact, client.right));
  bar->right = bar->drawn;
  paintFill(control, bar->right);
}

void showLine(const ProgressLine& line, const ProgressLine& before, int text, int percent,
              int elapsed, int remaining) {
  if (text) showText(text, line.text, before.text);
  showText(percent, line.percent, before.percent);
  if (elapsed) showText(elapsed, line.elapsed, before.elapsed);
  showText(remaining, line.remaining, before.remaining);
}

void show(const ProgressState& state) {
  if (!gDialog) return;
  const ProgressState& before = gShown;
  switch (state.kind) {
    case ProgressSingle:
    case ProgressDouble:
      showLine(state.file, before.file, ProgressFileText, ProgressFilePercent, ProgressFileElapsed,
               ProgressFileRemaining);
      showText(ProgressSpeed, state.speed, before.speed);
      showBar(state.kind == ProgressSingle ? BarSingle : BarFile, state.file);
      if (state.kind == ProgressSingle) break;
      showLine(state.job, before.job, ProgressJobTitle, ProgressJobPercent, ProgressJobElapsed,
               ProgressJobRemaining);
      showBar(BarJob, state.job);
      break;
    case ProgressImage:
      showText(ImageProgressArea, state.area, before.area);
      showText(ImageProgressPhase, state.phase, before.phase);
      showText(ImageProgressRescued, state.rescued, before.rescued);
      showText(ImageProgressBad, state.bad, before.bad);
      showText(ImageProgressRate, state.rate, before.rate);
      showLine(state.file, before.file, 0, ProgressFilePercent, 0, ProgressFileRemaining);
      showBar(BarImage, state.file);
      break;
  }
  gShown = state;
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

const ProgressView gView = {open, close, show, pumpMessages};

}  // namespace

void installProgressDialogs() {
  setProgressView(&gView);
}
