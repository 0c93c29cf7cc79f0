// Where a copy goes: the system's save-file dialog (with the export panel when the
// catalogue export asks for it), the browse-for-folder dialog centred over the main
// window and opened on the last folder, and the not-enough-space dialog (template 9).
#include <windows.h>

#include <cderr.h>
#include <commdlg.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/dialog_texts.h"
#include "base/text.h"
#include "catalogue/item_text.h"
#include "copy/target_checks.h"
#include "gui/app.h"
#include "gui/control_ids.h"
#include "gui/views.h"

std::wstring wideFilter(const char* filter) {
  std::wstring wide;
  for (const char* part = filter; *part; part += strlen(part) + 1)
    wide += widen(part) + L'\0';
  return wide;
}

namespace {

int saveFile(const SaveFileRequest& request, char* path, size_t size) {
  wchar_t file[MAX_PATH] = {};
  std::wstring name = widen(request.name);
  wcsncpy(file, name.c_str(), MAX_PATH - 1);
  std::wstring filter = wideFilter(request.filter);
  std::wstring folder = widen(request.folder);
  std::wstring title = widen(request.title);
  OPENFILENAMEW dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = dialogOwner();
  dialog.hInstance = app.instance;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file;
  dialog.nMaxFile = MAX_PATH;
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.lpstrTitle = title.c_str();
  dialog.Flags = OFN_HIDEREADONLY;
  if (request.askBeforeReplacing) dialog.Flags |= OFN_OVERWRITEPROMPT;
  if (request.panel == SaveWithExportPanel) {
    // The explorer-style dialog with the panel's template as its child, run by its hook.
    dialog.Flags |= OFN_EXPLORER | OFN_ENABLETEMPLATE | OFN_ENABLEHOOK;
    dialog.lpfnHook = exportPanelProcedure;
    dialog.lpTemplateName = MAKEINTRESOURCEW(TemplateExportPanel);
  }
  if (!GetSaveFileNameW(&dialog)) {
    // The dialog fails, giving no path, when the chosen one does not fit its buffer.
    return CommDlgExtendedError() == FNERR_BUFFERTOOSMALL ? SaveFilePathTooLong : -1;
  }
  if (!file[0]) return -1;
  copyText(path, size, narrow(file).c_str());
  return 0;
}

int CALLBACK browseCallback(HWND dialog, UINT message, LPARAM, LPARAM lastFolder) {
  if (message == BFFM_INITIALIZED) {
    centreDialog(dialog, 0);
    const char* folder = reinterpret_cast<const char*>(lastFolder);
    if (folder && *folder) {
      std::wstring wide = widen(folder);
      SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(wide.c_str()));
    }
  }
  return 0;
}

int browseFolder(const char* title, const char* lastFolder, char* out, size_t size) {
  IMalloc* allocator = nullptr;
  if (FAILED(SHGetMalloc(&allocator)) || !allocator) return -1;
  wchar_t display[MAX_PATH] = {};
  std::wstring wideTitle = widen(title);
  BROWSEINFOW browse = {};
  browse.hwndOwner = dialogOwner();
  browse.pszDisplayName = display;
  browse.lpszTitle = wideTitle.c_str();
  browse.ulFlags = BIF_RETURNONLYFSDIRS;
  browse.lpfn = browseCallback;
  browse.lParam = reinterpret_cast<LPARAM>(lastFolder);
  LPITEMIDLIST chosen = SHBrowseForFolderW(&browse);
  int result = -1;
  if (chosen) {
    wchar_t folder[MAX_PATH] = {};
    if (SHGetPathFromIDListW(chosen, folder) && folder[0]) {
      copyText(out, size, narrow(folder).c_str());
      result = 0;
    }
    allocator->Free(chosen);
  }
  allocator->Release();
  return result;
}

// Travels to spaceProcedure as a pointer in lParam and is read only while WM_INITDIALOG is
// handled.
struct SpaceFigures {
  uint64_t available;
  uint64_t required;
};

INT_PTR CALLBACK spaceProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* figures = reinterpret_cast<const SpaceFigures*>(lParam);
      centreDialog(dialog, 0);
      applyDialogTexts(dialog, TemplateNotEnoughSpace);
      setSystemIcon(dialog, DialogIconControl, IDI_WARNING);
      const struct {
        uint64_t bytes;
        int value;
        int unit;
      } rows[] = {{figures->available, IdSpaceAvailableValue, IdSpaceAvailableUnit},
                  {figures->required, IdSpaceRequiredValue, IdSpaceRequiredUnit}};
      for (const auto& row : rows) {
        char text[64];
        const char* unit = nullptr;
        spaceFigure(row.bytes, text, sizeof text, &unit);
        setItemText(dialog, row.value, text);
        setItemText(dialog, row.unit, unit);
      }
      return TRUE;
    }
    case WM_CTLCOLORSTATIC:
      if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == IdSpaceMessageLabel)
        return redLabel(reinterpret_cast<HDC>(wParam));
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IdSpaceYes || LOWORD(wParam) == IdSpaceNo)
        EndDialog(dialog, LOWORD(wParam));
      return TRUE;
  }
  return FALSE;
}

int notEnoughSpace(uint64_t available, uint64_t required) {
  SpaceFigures figures = {available, required};
  INT_PTR result =
      DialogBoxParamW(app.instance, MAKEINTRESOURCEW(TemplateNotEnoughSpace), dialogOwner(),
                      spaceProcedure, reinterpret_cast<LPARAM>(&figures));
  return result == IdSpaceYes ? SpaceAnswerYes : SpaceAnswerNo;
}

const TargetDialogsView gView = {saveFile, browseFolder, notEnoughSpace};

}  // namespace

void installTargetDialogs() {
  setTargetDialogsView(&gView);
}
