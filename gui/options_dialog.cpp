// The options dialog (template 6): every option as a box or a button, the enabling
// rule, the language list, Save and Cancel. The rules are the engine's; the dialog
// only shows them.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/dialog_texts.h"
#include "app/options.h"
#include "gui/app.h"
#include "gui/control_ids.h"
#include "gui/views.h"
#include "settings/languages.h"
#include "settings/settings.h"

namespace {

// Each item of the dialog and its control.
struct ItemControl {
  int item;
  int control;
};
// Read in both directions: controlOf goes from item to control, choiceOf from control to item.
// WM_INITDIALOG also walks it to set the ticks, so a box or button without an entry here is
// neither ticked nor answered when clicked.
const ItemControl gControls[] = {
    {OptionsSaveButton, IdOptionsSaveButton},
    {OptionsCancelButton, IdOptionsCancelButton},
    {OptionsLanguageList, IdOptionsLanguageList},
    {OptionIdxFiles, IdOptionIdxFiles},
    {OptionStrAsVro, IdOptionStrAsVro},
    {OptionPartNumberToEnd, IdOptionPartNumberToEnd},
    {OptionZerosAsUnderscore, IdOptionZerosAsUnderscore},
    {OptionNoSinglePartNumber, IdOptionNoSinglePartNumber},
    {OptionVroExtension, IdOptionVroExtension},
    {OptionTitleFolders, IdOptionTitleFolders},
    {OptionsLanguageGroup, IdOptionsLanguageGroup},
    {OptionsMediaGroup, IdOptionsMediaGroup},
    {OptionsSortingGroup, IdOptionsSortingGroup},
    {OptionsNamesGroup, IdOptionsNamesGroup},
    {OptionsRecorderGroup, IdOptionsRecorderGroup},
    {OptionsSizeGroup, IdOptionsSizeGroup},
    {OptionsDateGroup, IdOptionsDateGroup},
    {OptionsQualityGroup, IdOptionsQualityGroup},
    {OptionsSourceGroup, IdOptionsSourceGroup},
    {OptionSortByName, IdOptionSortByName},
    {OptionUnsorted, IdOptionUnsorted},
    {OptionInformativeNames, IdOptionInformativeNames},
    {OptionTrueNames, IdOptionTrueNames},
    {OptionOtherSeries, IdOptionOtherSeries},
    {OptionSeriesRH200, IdOptionSeriesRH200},
    {OptionBytes, IdOptionBytes},
    {OptionKbytes, IdOptionKbytes},
    {OptionMbytes, IdOptionMbytes},
    {OptionGbytes, IdOptionGbytes},
    {OptionRecordingStart, IdOptionRecordingStart},
    {OptionFileCreation, IdOptionFileCreation},
    {OptionQualityInColumn, IdOptionQualityInColumn},
    {OptionQualityInName, IdOptionQualityInName},
    {OptionQualityHidden, IdOptionQualityHidden},
    {OptionSourceInColumn, IdOptionSourceInColumn},
    {OptionSourceInName, IdOptionSourceInName},
    {OptionSourceHidden, IdOptionSourceHidden},
};

// The control of an item, or 0.
int controlOf(int item) {
  for (const ItemControl& entry : gControls)
    if (entry.item == item) return entry.control;
  return 0;
}

// The item of a check box or radio button, by its control; -1 for other controls.
int choiceOf(int control) {
  for (const ItemControl& entry : gControls) {
    // The test depends on the numeric order of the item constants: the choices lie from
    // OptionIdxFiles to OptionTitleFolders and from OptionSortByName to OptionSourceHidden. The
    // Save and Cancel buttons, the language list and the groups must stay outside both ranges, or
    // they would be handled as options.
    bool choice = (entry.item >= OptionIdxFiles && entry.item <= OptionTitleFolders) ||
                  (entry.item >= OptionSortByName && entry.item <= OptionSourceHidden);
    if (entry.control == control && choice) return entry.item;
  }
  return -1;
}

// Works from the settings and not from the controls' ticks, so it gives the same result before or
// after the ticks are set. It runs once at the start and again after a click that
// optionsItemClicked reports with a non-zero result.
void applyEnablingRule(HWND dialog) {
  for (int item : optionsRuledItems)
    EnableWindow(GetDlgItem(dialog, controlOf(item)), optionsItemEnabled(settings, item));
}

// The rows of the language list as the engine names them.
std::vector<std::string> gRows;

// Whether the list's font has a picture for every character of the text.
bool listShows(HWND list, const std::wstring& text) {
  HDC dc = GetDC(list);
  // The glyph query answers for the font selected into the device context, and a fresh one holds
  // the system's default font, so the list's own font goes in first.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0)));
  // One spare element keeps the array non-empty for an empty text; the search below covers only
  // the text's own length.
  std::vector<WORD> glyphs(text.size() + 1);
  DWORD done = GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(),
                                GGI_MARK_NONEXISTING_GLYPHS);
  SelectObject(dc, old);
  ReleaseDC(list, dc);
  if (done == GDI_ERROR) return false;
  // A character without a glyph is marked 0xFFFF, so a single mark is enough to reject the whole
  // name.
  return std::find(glyphs.begin(), glyphs.begin() + static_cast<ptrdiff_t>(text.size()), 0xFFFF) ==
         glyphs.begin() + static_cast<ptrdiff_t>(text.size());
}

// A built-in language by its own name in its own script, whatever the code page, where
// the list can show it; else by its English name.
void addRow(HWND list, const char* text) {
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(widen(text).c_str()));
}

void addBuiltInRow(HWND list, const LanguageRowName& name) {
  std::wstring own = widen(name.ownUtf8);
  addRow(list, !own.empty() && listShows(list, own) ? name.ownUtf8 : name.english);
}

void fillLanguageList(HWND dialog) {
  HWND list = GetDlgItem(dialog, IdOptionsLanguageList);
  // Kept beyond this call because save turns the selected index back into a row name. That works
  // only while the list box holds its rows in the order they are added, so the list must not sort.
  gRows = languageRows();
  for (size_t row = 0; row < gRows.size(); ++row) {
    LanguageRowName name = languageRowName(static_cast<int>(row));
    if (name.ownUtf8) {
      addBuiltInRow(list, name);
    } else {
      addRow(list, gRows[row].c_str());
    }
  }
  int current = currentLanguageRow(gRows);
  // A negative index leaves the list without a selection, which save passes on as row -1.
  if (current >= 0) SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(current), 0);
}

int save(HWND dialog) {
  HWND list = GetDlgItem(dialog, IdOptionsLanguageList);
  int row = static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
  // LB_GETCURSEL gives LB_ERR, which is -1, when nothing is selected. With three rows, index 2 is
  // known, while -1 or 3 goes to optionsSave as -1 with an empty name.
  bool known = row >= 0 && static_cast<size_t>(row) < gRows.size();
  return optionsSave(known ? row : -1, known ? gRows[static_cast<size_t>(row)].c_str() : "");
}

INT_PTR CALLBACK dialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      centreDialog(dialog, 0);
      applyDialogTexts(dialog, TemplateOptions);
      for (const ItemControl& entry : gControls) {
        if (choiceOf(entry.control) >= 0)
          CheckDlgButton(dialog, entry.control,
                         optionsItemTicked(settings, entry.item) ? BST_CHECKED : BST_UNCHECKED);
      }
      applyEnablingRule(dialog);
      fillLanguageList(dialog);
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      int choice = choiceOf(id);
      if (id == IdOptionsSaveButton) {
        // Any result but 0 keeps the dialog open with the user's choices still in it.
        if (save(dialog) == 0) EndDialog(dialog, IdOptionsSaveButton);
      } else if (id == IdOptionsCancelButton) {
        EndDialog(dialog, IdOptionsCancelButton);
      } else if (choice >= 0 && HIWORD(wParam) == BN_CLICKED) {
        if (optionsItemClicked(settings, choice)) applyEnablingRule(dialog);
      }
      return TRUE;
    }
  }
  return FALSE;
}

int run() {
  INT_PTR result = DialogBoxParamW(app.instance, MAKEINTRESOURCEW(TemplateOptions), app.mainWindow,
                                   dialogProcedure, 0);
  // DialogBoxParamW returns the id given to EndDialog, or -1 when the dialog could not be created;
  // everything but the Save id is reported as Cancel.
  return result == IdOptionsSaveButton ? OptionsSaveButton : OptionsCancelButton;
}

const OptionsDialogView gView = {run};

}  // namespace

void installOptionsDialog() {
  setOptionsDialogView(&gView);
}
