// The export folder panel (template 4) inside the catalogue export's save dialog:
// one box per top folder, each click saved at once.
#include <windows.h>

#include <commdlg.h>

#include "app/dialog_texts.h"
#include "app/options.h"
#include "gui/app.h"
#include "gui/views.h"

namespace {

const int gBoxes[] = {ExportPanelJukebox, ExportPanelMedia, ExportPanelPhoto, ExportPanelVideo};

}  // namespace

UINT_PTR CALLBACK exportPanelProcedure(HWND panel, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      applyDialogTexts(panel, TemplateExportPanel);
      for (int id : gBoxes)
        CheckDlgButton(panel, id, exportPanelTicked(id) ? BST_CHECKED : BST_UNCHECKED);
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED && exportPanelField(LOWORD(wParam))) {
        exportPanelClicked(LOWORD(wParam));
        return TRUE;
      }
      break;
  }
  return FALSE;
}
