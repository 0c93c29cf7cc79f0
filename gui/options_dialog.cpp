// The options dialog (template 6): every option as a box or a button, the enabling
// rule, the language list, Save and Cancel. The rules are the engine's; the dialog
// only shows them.
#include <cstring>
#include <string>
#include <vector>

#include "gui/app.h"
#include "gui/views.h"
#include "settings/dialog_texts.h"
#include "settings/languages.h"
#include "settings/options.h"
#include "settings/settings.h"

namespace {

// The check boxes and radio buttons of the dialog.
bool isChoice(int id) {
  return (id >= OptionIdxFiles && id <= OptionTitleFolders) ||
         (id >= OptionSortByName && id <= OptionSourceHidden);
}

void applyEnablingRule(HWND dialog) {
  for (int id : optionsRuledControls)
    EnableWindow(GetDlgItem(dialog, id), optionsControlEnabled(settings, id));
}

void fillLanguageList(HWND dialog) {
  HWND list = GetDlgItem(dialog, OptionsLanguageList);
  std::vector<std::string> rows = languageRows();
  for (const std::string& row : rows)
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
  int current = currentLanguageRow(rows);
  if (current >= 0) SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(current), 0);
}

int save(HWND dialog) {
  HWND list = GetDlgItem(dialog, OptionsLanguageList);
  int row = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
  std::string text;
  if (row >= 0) {
    LRESULT length = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
    text.assign(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
    text.resize(strlen(text.c_str()));
  }
  return optionsSave(row < 0 ? -1 : row, text.c_str());
}

INT_PTR CALLBACK dialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      centreDialog(dialog, 0);
      applyDialogTexts(dialog, TemplateOptions);
      for (int id = OptionIdxFiles; id <= OptionSourceHidden; ++id) {
        if (isChoice(id))
          CheckDlgButton(dialog, id,
                         optionsControlTicked(settings, id) ? BST_CHECKED : BST_UNCHECKED);
      }
      applyEnablingRule(dialog);
      fillLanguageList(dialog);
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      if (id == OptionsSaveButton) {
        if (save(dialog) == 0) EndDialog(dialog, OptionsSaveButton);
      } else if (id == OptionsCancelButton) {
        EndDialog(dialog, OptionsCancelButton);
      } else if (isChoice(id) && HIWORD(wParam) == BN_CLICKED) {
        if (optionsControlClicked(settings, id)) applyEnablingRule(dialog);
      }
      return TRUE;
    }
  }
  return FALSE;
}

int run() {
  INT_PTR result = DialogBoxParamA(app.instance, MAKEINTRESOURCEA(TemplateOptions), app.mainWindow,
                                   dialogProcedure, 0);
  return result == OptionsSaveButton ? OptionsSaveButton : OptionsCancelButton;
}

const OptionsDialogView gView = {run};

}  // namespace

void installOptionsDialog() {
  setOptionsDialogView(&gView);
}
