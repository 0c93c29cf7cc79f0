// The please-wait panel (dialog template 1): shown over the main window while the
// disk is scanned. The scan pumps no messages, so the panel is painted at once.
#include "catalogue/directory_scan.h"
#include "gui/app.h"
#include "gui/views.h"

namespace {

HWND gPanel = nullptr;
constexpr int FirstLine = 201;

// The panel takes no focus: it only shows, and the windows keep their order.
INT_PTR CALLBACK panelProcedure(HWND, UINT, WPARAM, LPARAM) {
  return FALSE;
}

void show(const char* const lines[5]) {
  if (gPanel) return;
  gPanel = CreateDialogParamW(app.instance, MAKEINTRESOURCEW(1), app.mainWindow, panelProcedure, 0);
  if (!gPanel) return;
  centreDialog(gPanel, -90);
  for (int i = 0; i < 5; ++i)
    setItemText(gPanel, FirstLine + i, lines[i]);
  ShowWindow(gPanel, SW_SHOWNA);
  RedrawWindow(gPanel, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void close() {
  if (!gPanel) return;
  DestroyWindow(gPanel);
  gPanel = nullptr;
}

const PleaseWaitView gView = {show, close};

}  // namespace

void installPleaseWait() {
  setPleaseWaitView(&gView);
}
