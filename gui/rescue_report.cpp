// The rescue report (template 11): after a rescue copy, the damaged copies with their
// unreadable byte ranges, as the engine lists them.
#include "app/dialog_texts.h"
#include "app/menu_commands.h"
#include "gui/app.h"
#include "gui/views.h"

namespace {

INT_PTR CALLBACK reportProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      centreDialog(dialog, 0);
      applyDialogTexts(dialog, TemplateRescueReport);
      setSystemIcon(dialog, DialogIconControl, IDI_WARNING);
      SetDlgItemTextA(dialog, RescueReportList, reinterpret_cast<const char*>(lParam));
      // The button, not the list, has the focus: the list's text stays unselected.
      SetFocus(GetDlgItem(dialog, RescueReportClose));
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDCANCEL);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

void showRescueReport(const char* text) {
  DialogBoxParamA(app.instance, MAKEINTRESOURCEA(TemplateRescueReport), app.mainWindow,
                  reportProcedure, reinterpret_cast<LPARAM>(text));
}
