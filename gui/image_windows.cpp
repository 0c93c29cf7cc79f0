// The windows of disk images: the open-file dialog for an image, and the report of the
// disk's image (template 21), resizable. The progress dialog is the copy's dialogs'
// kind (gui/progress_dialogs), the map window the occupancy map's (gui/map_window).
#include <windows.h>

#include <commdlg.h>

#include <iterator>
#include <string>

#include "app/dialog_texts.h"
#include "app/disk_image.h"
#include "base/text.h"
#include "gui/app.h"
#include "gui/control_ids.h"
#include "gui/resizable.h"
#include "gui/views.h"

namespace {

const AnchoredControl gAnchors[] = {
    {IdImageReportLabel, AnchorGrowWide},
    {IdImageReportText, AnchorGrow},
    {IdImageReportClose, AnchorBottom | AnchorRight},
};

ResizableDialog gResizable;
HWND gPreviousOwner = nullptr;

int openFile(const char* title, const char* filter, char* path, size_t size) {
  wchar_t file[MAX_PATH] = {};
  std::wstring wideTitle = widen(title);
  std::wstring wide = wideFilter(filter);
  OPENFILENAMEW dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = dialogOwner();
  dialog.hInstance = app.instance;
  dialog.lpstrFilter = wide.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file;
  dialog.nMaxFile = MAX_PATH;
  dialog.lpstrTitle = wideTitle.c_str();
  dialog.Flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  if (!GetOpenFileNameW(&dialog) || !file[0]) return -1;
  copyText(path, size, narrow(file).c_str());
  return 0;
}

INT_PTR CALLBACK reportProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (resizableMessage(&gResizable, message, wParam, lParam)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      gPreviousOwner = setDialogOwner(dialog);
      applyDialogTexts(dialog, TemplateImageReport);
      startResizable(&gResizable, dialog, gAnchors, static_cast<int>(std::size(gAnchors)), -1);
      centreDialog(dialog, 0);
      setItemText(dialog, IdImageReportText, reinterpret_cast<const char*>(lParam));
      // The button, not the text, has the focus: the text stays unselected.
      SetFocus(GetDlgItem(dialog, IdImageReportClose));
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        setDialogOwner(gPreviousOwner);
        EndDialog(dialog, IDCANCEL);
      }
      return TRUE;
  }
  return FALSE;
}

void showReport(const char* text) {
  gResizable = ResizableDialog{};
  DialogBoxParamW(app.instance, MAKEINTRESOURCEW(TemplateImageReport), dialogOwner(),
                  reportProcedure, reinterpret_cast<LPARAM>(text));
  gResizable = ResizableDialog{};
}

const DiskImageView gView = {openFile, openImageMap, refreshImageMap, showReport};

}  // namespace

void installDiskImageViews() {
  setDiskImageView(&gView);
}
