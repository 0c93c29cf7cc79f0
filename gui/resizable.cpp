#include "gui/resizable.h"

#include <algorithm>

#include "gui/app.h"
#include "settings/window_layout.h"

namespace {

void place(ResizableDialog* resizable, int width, int height) {
  int dx = width - resizable->client.cx;
  int dy = height - resizable->client.cy;
  HDWP moves = BeginDeferWindowPos(static_cast<int>(resizable->controls.size()));
  for (const ResizableDialog::Placed& placed : resizable->controls) {
    RECT r = placed.start;
    if (placed.anchors & AnchorGrow) {
      r.right += dx;
      r.bottom += dy;
    }
    if (placed.anchors & AnchorGrowWide) r.right += dx;
    if (placed.anchors & AnchorBottom) OffsetRect(&r, 0, dy);
    if (placed.anchors & AnchorRight) OffsetRect(&r, dx, 0);
    if (moves) {
      moves = DeferWindowPos(moves, placed.control, nullptr, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  if (moves) EndDeferWindowPos(moves);
  InvalidateRect(resizable->dialog, nullptr, TRUE);
}

}  // namespace

void startResizable(ResizableDialog* resizable, HWND dialog, const AnchoredControl* controls,
                    int count, int window) {
  resizable->dialog = dialog;
  resizable->controls.clear();
  RECT client = {};
  GetClientRect(dialog, &client);
  resizable->client = {client.right, client.bottom};
  RECT outer = {};
  GetWindowRect(dialog, &outer);
  resizable->minimum = {outer.right - outer.left, outer.bottom - outer.top};
  for (int i = 0; i < count; ++i) {
    HWND control = GetDlgItem(dialog, controls[i].id);
    if (!control) continue;
    RECT r = {};
    GetWindowRect(control, &r);
    MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&r), 2);
    resizable->controls.push_back({control, controls[i].anchors, r});
  }
  int width = 0;
  int height = 0;
  if (keptWindowSize(window, &width, &height)) {
    // Kept in 96-DPI pixels.
    UINT dpi = windowDpi(dialog);
    SetWindowPos(dialog, nullptr, 0, 0, std::max<int>(scaled(width, dpi), resizable->minimum.cx),
                 std::max<int>(scaled(height, dpi), resizable->minimum.cy),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  resizable->opened = resizableSize(*resizable);
}

bool resizableChanged(const ResizableDialog& resizable) {
  SIZE now = resizableSize(resizable);
  return now.cx != resizable.opened.cx || now.cy != resizable.opened.cy;
}

bool resizableMessage(ResizableDialog* resizable, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!resizable->dialog) return false;
  switch (message) {
    case WM_SIZE:
      if (wParam != SIZE_MINIMIZED) place(resizable, LOWORD(lParam), HIWORD(lParam));
      return true;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      info->ptMinTrackSize.x = resizable->minimum.cx;
      info->ptMinTrackSize.y = resizable->minimum.cy;
      return true;
    }
  }
  return false;
}

SIZE resizableSize(const ResizableDialog& resizable) {
  RECT outer = {};
  GetWindowRect(resizable.dialog, &outer);
  UINT dpi = windowDpi(resizable.dialog);
  return {unscaled(outer.right - outer.left, dpi), unscaled(outer.bottom - outer.top, dpi)};
}
