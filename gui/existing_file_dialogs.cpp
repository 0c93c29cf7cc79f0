// The dialogs for a target that exists already: the replace-file dialog of a
// single-file copy (template 2) and the existing-file dialog of folder and group
// copies (template 10), which compares the two files.
#include "app/dialog_texts.h"
#include "copy/existing_files.h"
#include "gui/app.h"
#include "gui/path_labels.h"
#include "gui/views.h"

namespace {

struct ExistingRequest {
  const char* path;
  const ExistingDetails* details;  // nullptr for the replace-file dialog
};

INT_PTR CALLBACK dialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* request = reinterpret_cast<const ExistingRequest*>(lParam);
      const ExistingDetails* details = request->details;
      centreDialog(dialog, details ? 0 : -80);
      applyDialogTexts(dialog, details ? TemplateExistingFile : TemplateReplaceFile);
      setSystemIcon(dialog, DialogIconControl, IDI_QUESTION);
      setPathLabel(dialog, ExistingPathLabel, request->path);
      if (details) {
        setItemText(dialog, ExistingOldSize, details->existingSizeText);
        setItemText(dialog, ExistingOldUnit, details->existingUnit);
        setItemText(dialog, ExistingOldDate, details->existingDateText);
        setItemText(dialog, ExistingNewSize, details->newSizeText);
        setItemText(dialog, ExistingNewUnit, details->newUnit);
        setItemText(dialog, ExistingNewDate, details->newDateText);
      }
      return TRUE;
    }
    case WM_CTLCOLORSTATIC:
      if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == ExistingMessageLabel)
        return redLabel(reinterpret_cast<HDC>(wParam));
      return FALSE;
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      // The replace-file dialog knows three answers, the existing-file dialog eight.
      bool replaceDialog = GetDlgItem(dialog, ReplaceTheFile) != nullptr;
      bool known = replaceDialog
                       ? id == ReplaceCancel || id == ReplaceTheFile || id == ReplaceOtherName
                       : id == ExistingOverwrite || id == ExistingCancel ||
                             (id >= ExistingRename && id <= ExistingOverwriteAll);
      if (known) EndDialog(dialog, id);
      return TRUE;
    }
  }
  return FALSE;
}

int run(int dialogTemplate, const ExistingRequest& request, int cancelled) {
  INT_PTR result = DialogBoxParamW(app.instance, MAKEINTRESOURCEW(dialogTemplate), dialogOwner(),
                                   dialogProcedure, reinterpret_cast<LPARAM>(&request));
  return result <= 0 ? cancelled : static_cast<int>(result);
}

int replaceFile(const char* path) {
  return run(TemplateReplaceFile, {path, nullptr}, ReplaceCancel);
}

int existingFile(const char* path, const ExistingDetails& details) {
  return run(TemplateExistingFile, {path, &details}, ExistingCancel);
}

const ExistingFilesView gView = {replaceFile, existingFile};

}  // namespace

void installExistingFileDialogs() {
  setExistingFilesView(&gView);
}
