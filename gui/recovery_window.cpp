// The recovery window (template 12): the deleted and lost recordings the engine found,
// a row each with a check box, copied or saved as a list by the engine.
#include <windows.h>

#include <commctrl.h>

#include <vector>

#include "app/dialog_texts.h"
#include "base/messages.h"
#include "gui/app.h"
#include "gui/views.h"
#include "recover/recovery_window.h"

namespace {

// Pixels a heading takes beside its text.
constexpr int HeadingMargin = 16;

const RecoveryList* gList = nullptr;

void fillList(HWND dialog) {
  HWND list = GetDlgItem(dialog, RecoveryListView);
  ListView_SetExtendedListViewStyle(list,
                                    LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  for (int column = 0; column < RecoveryColumnCount; ++column) {
    LVCOLUMNA heading = {};
    heading.mask = LVCF_TEXT | LVCF_FMT | LVCF_SUBITEM;
    // The first column is always left-aligned.
    heading.fmt = column > 0 && recoveryColumnIsFigure(column) ? LVCFMT_RIGHT : LVCFMT_LEFT;
    heading.pszText = const_cast<char*>(messageText(recoveryColumnMessage(column)));
    heading.iSubItem = column;
    SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(column),
                 reinterpret_cast<LPARAM>(&heading));
  }
  for (size_t row = 0; row < gList->items.size(); ++row) {
    const RecoveredItem& item = gList->items[row];
    for (int column = 0; column < RecoveryColumnCount; ++column) {
      std::string text = recoveryCell(item, column);
      LVITEMA cell = {};
      cell.mask = LVIF_TEXT;
      cell.iItem = static_cast<int>(row);
      cell.iSubItem = column;
      cell.pszText = text.data();
      SendMessageA(list, column == 0 ? LVM_INSERTITEMA : LVM_SETITEMTEXTA, column == 0 ? 0 : row,
                   reinterpret_cast<LPARAM>(&cell));
    }
  }
  // Every column as wide as its widest cell and its heading, with the heading's margins.
  for (int column = 0; column < RecoveryColumnCount; ++column) {
    ListView_SetColumnWidth(list, column, LVSCW_AUTOSIZE);
    int heading = static_cast<int>(SendMessageA(
                      list, LVM_GETSTRINGWIDTHA, 0,
                      reinterpret_cast<LPARAM>(messageText(recoveryColumnMessage(column))))) +
                  HeadingMargin;
    if (ListView_GetColumnWidth(list, column) < heading)
      ListView_SetColumnWidth(list, column, heading);
  }
  SetDlgItemTextA(dialog, RecoverySearchLabel, recoverySearchLine(*gList).c_str());
}

std::vector<size_t> tickedRows(HWND dialog) {
  HWND list = GetDlgItem(dialog, RecoveryListView);
  std::vector<size_t> ticked;
  int rows = ListView_GetItemCount(list);
  for (int row = 0; row < rows; ++row) {
    if (ListView_GetCheckState(list, row)) ticked.push_back(static_cast<size_t>(row));
  }
  return ticked;
}

// The copy and the save run their own dialogs and progress: the window takes no
// second command meanwhile. Those dialogs, owned by the main window, may enable it
// when they end; while this window is open the main window stays disabled.
void runDisabled(HWND dialog, int command) {
  EnableWindow(dialog, FALSE);
  if (command == RecoveryCopy) {
    copyTickedRecordings(*gList, tickedRows(dialog));
  } else {
    saveRecoveryList(*gList);
  }
  EnableWindow(app.mainWindow, FALSE);
  EnableWindow(dialog, TRUE);
  SetActiveWindow(dialog);
}

INT_PTR CALLBACK recoveryProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      centreDialog(dialog, 0);
      applyDialogTexts(dialog, TemplateRecovery);
      fillList(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case RecoveryCopy:
        case RecoverySaveList:
          if (HIWORD(wParam) == BN_CLICKED) runDisabled(dialog, LOWORD(wParam));
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
      }
      return TRUE;
  }
  return FALSE;
}

}  // namespace

void showRecoveryWindow(const RecoveryList& list) {
  gList = &list;
  DialogBoxParamA(app.instance, MAKEINTRESOURCEA(TemplateRecovery), app.mainWindow,
                  recoveryProcedure, 0);
  gList = nullptr;
}
