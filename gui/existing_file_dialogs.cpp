// The dialogs for a target that exists already: the replace-file dialog of a
// single-file copy (template 2) and the existing-file dialog of folder and group
// copies (template 10), which compares the two files.
#include "app/dialog_texts.h"
#include "copy/existing_files.h"
#include "gui/app.h"
#include "gui/control_ids.h"
#include "gui/path_labels.h"
#include "gui/views.h"

namespace {

// Each answer and its button, in the replace-file and in the existing-file dialog.
struct AnswerButton {
  int button;
  int answer;
};
const AnswerButton gReplaceButtons[] = {
    {IdReplaceCancel, ReplaceCancel},
    {IdReplaceTheFile, ReplaceTheFile},
    {IdReplaceOtherName, ReplaceOtherName},
};
const AnswerButton gExistingButtons[] = {
    {IdExistingCancel, ExistingCancel},
    {IdExistingOverwrite, ExistingOverwrite},
    {IdExistingOverwriteAll, ExistingOverwriteAll},
    {IdExistingOverwriteOlder, ExistingOverwriteOlder},
    {IdExistingSkip, ExistingSkip},
    {IdExistingSkipAll, ExistingSkipAll},
    {IdExistingRename, ExistingRename},
    {IdExistingRenameAuto, ExistingRenameAuto},
};

// One request travels through the lParam of DialogBoxParamA. It lives in the caller's expression
// until run returns, so the procedure may read it during WM_INITDIALOG without a copy.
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
      setPathLabel(dialog, IdExistingPathLabel, request->path);
      if (details) {
        setItemText(dialog, IdExistingOldSize, details->existingSizeText);
        setItemText(dialog, IdExistingOldUnit, details->existingUnit);
        setItemText(dialog, IdExistingOldDate, details->existingDateText);
        setItemText(dialog, IdExistingNewSize, details->newSizeText);
        setItemText(dialog, IdExistingNewUnit, details->newUnit);
        setItemText(dialog, IdExistingNewDate, details->newDateText);
      }
      return TRUE;
    }
    case WM_CTLCOLORSTATIC:
      if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == IdExistingMessageLabel)
        return redLabel(reinterpret_cast<HDC>(wParam));
      return FALSE;
    case WM_COMMAND: {
      // The replace-file dialog knows three answers, the existing-file dialog eight.
      int id = LOWORD(wParam);
      if (GetDlgItem(dialog, IdReplaceTheFile)) {
        for (const AnswerButton& button : gReplaceButtons)
          if (button.button == id) EndDialog(dialog, button.answer);
      } else {
        for (const AnswerButton& button : gExistingButtons)
          if (button.button == id) EndDialog(dialog, button.answer);
      }
      return TRUE;
    }
  }
  return FALSE;
}

// The dialog's answer; closed without one (or not shown), cancelled.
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

// The engine calls through this table, so the order of the functions must match the fields of the
// view.
const ExistingFilesView gView = {replaceFile, existingFile};

}  // namespace

void installExistingFileDialogs() {
  setExistingFilesView(&gView);
}
