#include "gui/path_labels.h"

#include "copy/path_label.h"
#include "copy/target_checks.h"
#include "gui/app.h"

namespace {

// Measured on the label's drawing surface in the label's own font, so that the text
// shown always fits.
int textWidth(const char* text, size_t length, void* context) {
  SIZE size = {};
  std::wstring wide = widen(std::string(text, length));
  GetTextExtentPoint32W(static_cast<HDC>(context), wide.c_str(), static_cast<int>(wide.size()),
                        &size);
  return size.cx;
}

}  // namespace

void setPathLabel(HWND dialog, int control, const char* path) {
  HWND label = GetDlgItem(dialog, control);
  RECT client = {};
  GetClientRect(label, &client);
  HDC dc = GetDC(label);
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0));
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  char text[TargetPathSize];
  shortenPathForLabel(path, client.right, textWidth, dc, text, sizeof text);
  if (oldFont) SelectObject(dc, oldFont);
  ReleaseDC(label, dc);
  setText(label, text);
}
