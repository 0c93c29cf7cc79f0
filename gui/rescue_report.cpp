// The rescue report (template 11): after a rescue copy, the damaged copies with their
// unreadable byte ranges, as the engine lists them; the folder of the copies opened and
// the report saved as text by the engine. Resizable, its size kept in the configuration
// when the user changed it.
#include <iterator>

#include "app/dialog_texts.h"
#include "app/menu_commands.h"
#include "gui/app.h"
#include "gui/control_ids.h"
#include "gui/resizable.h"
#include "gui/views.h"
#include "settings/window_layout.h"

namespace {

const AnchoredControl gAnchors[] = {
    {IdRescueReportLabel, AnchorGrowWide},
    {IdRescueReportList, AnchorGrow},
    {IdRescueReportOpenFolder, AnchorBottom},
    {IdRescueReportSave, AnchorBottom},
    {IdRescueReportClose, AnchorBottom | AnchorRight},
};

ResizableDialog gResizable;
HWND gPreviousOwner = nullptr;

void closeReport(HWND dialog) {
  if (resizableChanged(gResizable)) {
    SIZE size = resizableSize(gResizable);
    rememberWindow(LayoutRescueReport, size.cx, size.cy, nullptr, 0);
  }
  setDialogOwner(gPreviousOwner);
  EndDialog(dialog, IDCANCEL);
}

INT_PTR CALLBACK reportProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (resizableMessage(&gResizable, message, wParam, lParam)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      // The save dialog and the boxes of its commands are owned by the report.
      gPreviousOwner = setDialogOwner(dialog);
      applyDialogTexts(dialog, TemplateRescueReport);
      startResizable(&gResizable, dialog, gAnchors, static_cast<int>(std::size(gAnchors)),
                     LayoutRescueReport);
      centreDialog(dialog, 0);
      setSystemIcon(dialog, DialogIconControl, IDI_WARNING);
      setItemText(dialog, IdRescueReportList, reinterpret_cast<const char*>(lParam));
      // The button, not the list, has the focus: the list's text stays unselected.
      SetFocus(GetDlgItem(dialog, IdRescueReportClose));
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IdRescueReportOpenFolder:
          if (HIWORD(wParam) == BN_CLICKED) openRescueFolder();
          return TRUE;
        case IdRescueReportSave:
          if (HIWORD(wParam) == BN_CLICKED) saveRescueReport();
          return TRUE;
        case IDOK:
        case IDCANCEL:
          closeReport(dialog);
          return TRUE;
      }
      return TRUE;
  }
  return FALSE;
}

}  // namespace

void showRescueReport(const char* text) {
  gResizable = ResizableDialog{};
  DialogBoxParamW(app.instance, MAKEINTRESOURCEW(TemplateRescueReport), dialogOwner(),
                  reportProcedure, reinterpret_cast<LPARAM>(text));
  gResizable = ResizableDialog{};
}
