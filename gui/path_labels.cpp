#include "gui/path_labels.h"

#include "copy/path_label.h"
#include "copy/target_checks.h"

namespace {

// Measured on the label's own drawing surface, with no font selected into it.
int textWidth(const char* text, size_t length, void* context) {
  SIZE size = {};
  GetTextExtentPoint32A(static_cast<HDC>(context), text, static_cast<int>(length), &size);
  return size.cx;
}

}  // namespace

void setPathLabel(HWND dialog, int control, const char* path) {
  HWND label = GetDlgItem(dialog, control);
  RECT client = {};
  GetClientRect(label, &client);
  HDC dc = GetDC(label);
  char text[TargetPathSize];
  shortenPathForLabel(path, client.right, textWidth, dc, text, sizeof text);
  ReleaseDC(label, dc);
  SetWindowTextA(label, text);
}
