#include "gui/app.h"

#include "settings/dialog_texts.h"
#include "settings/messages.h"

App app;

void centreDialog(HWND dialog, int offset) {
  RECT main;
  RECT own;
  if (!app.mainWindow || !GetWindowRect(app.mainWindow, &main) || !GetWindowRect(dialog, &own))
    return;
  int left = (main.left + main.right) / 2 - (own.right - own.left) / 2;
  int top = (main.top + main.bottom) / 2 - (own.bottom - own.top) / 2 + offset;
  SetWindowPos(dialog, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void applyDialogTexts(HWND dialog, int dialogTemplate) {
  int count = 0;
  const DialogText* texts = dialogTexts(dialogTemplate, &count);
  for (int i = 0; i < count; ++i) {
    const char* text = messageText(texts[i].message);
    if (texts[i].control == DialogCaption) {
      SetWindowTextA(dialog, text);
    } else {
      SetDlgItemTextA(dialog, texts[i].control, text);
    }
  }
}

INT_PTR redLabel(HDC dc) {
  SetTextColor(dc, RGB(255, 0, 0));
  SetBkColor(dc, app.background);
  return reinterpret_cast<INT_PTR>(app.backgroundBrush);
}

void setSystemIcon(HWND dialog, int control, LPCSTR icon) {
  SendDlgItemMessageA(dialog, control, STM_SETICON,
                      reinterpret_cast<WPARAM>(LoadIconA(nullptr, icon)), 0);
}

ATOM registerWindowClass(const char* name, WNDPROC procedure) {
  WNDCLASSA windowClass = {};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = app.instance;
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = app.backgroundBrush;
  windowClass.lpszClassName = name;
  return RegisterClassA(&windowClass);
}
