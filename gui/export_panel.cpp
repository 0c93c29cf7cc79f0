// The export folder panel (template 4) inside the catalogue export's save dialog:
// one box per top folder, each click saved at once.
#include <windows.h>

#include <commdlg.h>

#include "app/dialog_texts.h"
#include "app/options.h"
#include "gui/app.h"
#include "gui/control_ids.h"
#include "gui/views.h"

namespace {

// Each box of the panel and its control.
const struct {
  int box;
  int control;
} gBoxes[] = {{ExportPanelJukebox, IdExportPanelJukebox},
              {ExportPanelMedia, IdExportPanelMedia},
              {ExportPanelPhoto, IdExportPanelPhoto},
              {ExportPanelVideo, IdExportPanelVideo}};

}  // namespace

UINT_PTR CALLBACK exportPanelProcedure(HWND panel, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      applyDialogTexts(panel, TemplateExportPanel);
      for (const auto& entry : gBoxes)
        CheckDlgButton(panel, entry.control,
                       exportPanelTicked(entry.box) ? BST_CHECKED : BST_UNCHECKED);
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED) break;
      for (const auto& entry : gBoxes) {
        if (entry.control == LOWORD(wParam)) {
          exportPanelClicked(entry.box);
          return TRUE;
        }
      }
      break;
  }
  return FALSE;
}
