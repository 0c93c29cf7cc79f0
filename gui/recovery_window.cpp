// The recovery window (template 12): the deleted and lost recordings the engine found
// and keeps, a row each with a check box; sorted by a click on a column's heading,
// ticked by the list's context menu, a double click, Ctrl+A and Space; copied, played
// as a sample, searched again or saved as a list by the engine. Resizable; its size and
// column widths are kept in the configuration when the user changed them.
#include <windows.h>

#include <commctrl.h>
#include <windowsx.h>

#include <iterator>
#include <string>
#include <vector>

#include "app/dialog_texts.h"
#include "app/recovery_view.h"
#include "app/sample_play.h"
#include "base/messages.h"
#include "gui/app.h"
#include "gui/recovery_controls.h"
#include "gui/resizable.h"
#include "gui/views.h"
#include "settings/window_layout.h"

namespace {

// Pixels of a 96-DPI screen that a heading takes beside its text: its margins, and the
// arrow of the sorted column (any column may be sorted).
constexpr int HeadingMargin = 16;
constexpr int SortArrowWidth = 18;
// Sent to the window itself: the ticked line is brought up to date once for a run of
// changed ticks.
constexpr UINT UpdateTickedLine = WM_APP + 1;

const AnchoredControl gAnchors[] = {
    {RecoveryListView, AnchorGrow},
    {RecoverySearchLabel, AnchorGrowWide | AnchorBottom},
    {RecoveryTickedLabel, AnchorGrowWide | AnchorBottom},
    {RecoveryCopy, AnchorBottom},
    {RecoveryPlaySample, AnchorBottom},
    {RecoverySaveList, AnchorBottom},
    {RecoverySearchAgain, AnchorBottom},
    {RecoveryClose, AnchorBottom | AnchorRight},
};

const int gButtons[] = {RecoveryCopy, RecoveryPlaySample, RecoverySaveList, RecoverySearchAgain,
                        RecoveryClose};

struct WindowState {
  const RecoveryList* list = nullptr;
  HWND previousOwner = nullptr;
  ResizableDialog resizable;
  int sortColumn = -1;
  bool descending = false;
  bool filling = false;  // rows being put in: their ticks are no change of the user's
  bool tickedLinePosted = false;
  bool busy = false;              // a command runs: the window takes no other
  std::vector<int> openedWidths;  // the columns' widths once filled
  WNDPROC listProcedure = nullptr;
};
WindowState gWindow;

HWND listOf(HWND dialog) {
  return GetDlgItem(dialog, RecoveryListView);
}

// The list item a row shows (its parameter).
size_t itemOfRow(HWND list, int row) {
  LVITEMW query = {};
  query.mask = LVIF_PARAM;
  query.iItem = row;
  SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
  return static_cast<size_t>(query.lParam);
}

std::vector<size_t> tickedItems(HWND list) {
  std::vector<size_t> ticked;
  int rows = ListView_GetItemCount(list);
  for (int row = 0; row < rows; ++row) {
    if (ListView_GetCheckState(list, row)) ticked.push_back(itemOfRow(list, row));
  }
  return ticked;
}

// The recording a sample is played of: the focused row when it is selected, else the
// first selected one; none: past the list's end.
size_t chosenItem(HWND list) {
  int row = ListView_GetNextItem(list, -1, LVNI_FOCUSED | LVNI_SELECTED);
  if (row < 0) row = ListView_GetNextItem(list, -1, LVNI_SELECTED);
  return row < 0 ? gWindow.list->items.size() : itemOfRow(list, row);
}

void setCell(HWND list, int row, int column, const std::string& text) {
  std::wstring wide = widen(text);
  LVITEMW cell = {};
  cell.iSubItem = column;
  cell.pszText = wide.data();
  SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
}

void addColumns(HWND list) {
  for (int column = 0; column < RecoveryColumnCount; ++column) {
    LVCOLUMNW heading = {};
    heading.mask = LVCF_TEXT | LVCF_FMT | LVCF_SUBITEM;
    // The first column is always left-aligned.
    heading.fmt = column > 0 && recoveryColumnIsFigure(column) ? LVCFMT_RIGHT : LVCFMT_LEFT;
    // The heading clips its text to the text's own width, and the last letter's ink may
    // reach past it (in Russian, "Дата" and "Длительность" do): a blank gives it room.
    std::wstring text = widen(std::string(messageText(recoveryColumnMessage(column))) + " ");
    heading.pszText = text.data();
    heading.iSubItem = column;
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column),
                 reinterpret_cast<LPARAM>(&heading));
  }
}

// Every column as the configuration keeps it, else as wide as its widest cell and its
// heading, with the heading's margins.
void sizeColumns(HWND list) {
  gWindow.openedWidths.clear();
  for (int column = 0; column < RecoveryColumnCount; ++column) {
    int kept = keptColumnWidth(column);
    if (kept > 0) {
      // Kept in 96-DPI pixels.
      ListView_SetColumnWidth(list, column, scaled(kept, windowDpi(list)));
    } else {
      ListView_SetColumnWidth(list, column, LVSCW_AUTOSIZE);
      std::wstring text = widen(messageText(recoveryColumnMessage(column)));
      int heading = static_cast<int>(SendMessageW(list, LVM_GETSTRINGWIDTHW, 0,
                                                  reinterpret_cast<LPARAM>(text.c_str()))) +
                    scaled(HeadingMargin + SortArrowWidth, windowDpi(list));
      if (ListView_GetColumnWidth(list, column) < heading)
        ListView_SetColumnWidth(list, column, heading);
    }
    gWindow.openedWidths.push_back(
        unscaled(ListView_GetColumnWidth(list, column), windowDpi(list)));
  }
}

// The heading of the sorted column shows the order's arrow, the others none.
void markSortedColumn(HWND list) {
  HWND header = ListView_GetHeader(list);
  for (int column = 0; column < RecoveryColumnCount; ++column) {
    HDITEMW item = {};
    item.mask = HDI_FORMAT;
    SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(column),
                 reinterpret_cast<LPARAM>(&item));
    item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    if (column == gWindow.sortColumn) item.fmt |= gWindow.descending ? HDF_SORTDOWN : HDF_SORTUP;
    SendMessageW(header, HDM_SETITEMW, static_cast<WPARAM>(column),
                 reinterpret_cast<LPARAM>(&item));
  }
}

// The rows in the order of the sorted column (the list's own order before any), each
// row its item, with the ticks and the selection the items had.
void fillRows(HWND dialog) {
  HWND list = listOf(dialog);
  std::vector<bool> ticked(gWindow.list->items.size(), false);
  std::vector<bool> selected(gWindow.list->items.size(), false);
  int rows = ListView_GetItemCount(list);
  for (int row = 0; row < rows; ++row) {
    size_t item = itemOfRow(list, row);
    if (item >= ticked.size()) continue;
    ticked[item] = ListView_GetCheckState(list, row) != 0;
    selected[item] = ListView_GetItemState(list, row, LVIS_SELECTED) != 0;
  }
  std::vector<size_t> order =
      gWindow.sortColumn >= 0
          ? sortedRecoveries(*gWindow.list, gWindow.sortColumn, gWindow.descending)
          : sortedRecoveries(*gWindow.list, -1, false);
  gWindow.filling = true;
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  ListView_DeleteAllItems(list);
  for (size_t row = 0; row < order.size(); ++row) {
    size_t item = order[row];
    std::wstring name = widen(keptRecoveryCell(item, RecoveryColumnName));
    LVITEMW first = {};
    first.mask = LVIF_TEXT | LVIF_PARAM;
    first.iItem = static_cast<int>(row);
    first.pszText = name.data();
    first.lParam = static_cast<LPARAM>(item);
    int at =
        static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&first)));
    for (int column = 1; column < RecoveryColumnCount; ++column)
      setCell(list, at, column, keptRecoveryCell(item, column));
    if (ticked[item]) ListView_SetCheckState(list, at, TRUE);
    if (selected[item]) ListView_SetItemState(list, at, LVIS_SELECTED, LVIS_SELECTED);
  }
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  gWindow.filling = false;
  markSortedColumn(list);
  setItemText(dialog, RecoverySearchLabel, recoverySearchLine(*gWindow.list).c_str());
  setItemText(dialog, RecoveryTickedLabel, recoveryTickedLine(tickedItems(list)).c_str());
}

// After a command: each row's cells as they stand (a copy marks its rows).
void refreshCells(HWND dialog) {
  HWND list = listOf(dialog);
  int rows = ListView_GetItemCount(list);
  for (int row = 0; row < rows; ++row) {
    size_t item = itemOfRow(list, row);
    for (int column = 0; column < RecoveryColumnCount; ++column)
      setCell(list, row, column, keptRecoveryCell(item, column));
  }
  setItemText(dialog, RecoveryTickedLabel, recoveryTickedLine(tickedItems(list)).c_str());
}

void postTickedLine(HWND dialog) {
  if (gWindow.filling || gWindow.tickedLinePosted) return;
  gWindow.tickedLinePosted = true;
  PostMessageW(dialog, UpdateTickedLine, 0, 0);
}

// Ticks rows: every row, none, or the selected ones.
void tickRows(HWND list, int command) {
  int rows = ListView_GetItemCount(list);
  for (int row = 0; row < rows; ++row) {
    bool selected = ListView_GetItemState(list, row, LVIS_SELECTED) != 0;
    switch (command) {
      case RecoveryTickAll:
        ListView_SetCheckState(list, row, TRUE);
        break;
      case RecoveryTickNone:
        ListView_SetCheckState(list, row, FALSE);
        break;
      case RecoveryTickSelected:
        if (selected) ListView_SetCheckState(list, row, TRUE);
        break;
    }
  }
}

// Space: the selected rows (or the focused one) all take the tick the focused row did
// not have.
void toggleSelected(HWND list) {
  int focused = ListView_GetNextItem(list, -1, LVNI_FOCUSED);
  int first = ListView_GetNextItem(list, -1, LVNI_SELECTED);
  int lead = focused >= 0 && ListView_GetItemState(list, focused, LVIS_SELECTED) ? focused : first;
  if (lead < 0) lead = focused;
  if (lead < 0) return;
  BOOL tick = !ListView_GetCheckState(list, lead);
  if (first < 0) {
    ListView_SetCheckState(list, lead, tick);
    return;
  }
  for (int row = first; row >= 0; row = ListView_GetNextItem(list, row, LVNI_SELECTED))
    ListView_SetCheckState(list, row, tick);
}

LRESULT CALLBACK listKeys(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  if (message == WM_KEYDOWN && wParam == 'A' && control) {
    ListView_SetItemState(list, -1, LVIS_SELECTED, LVIS_SELECTED);
    return 0;
  }
  // Shift+F10 and the menu key open the list's menu where the list view would not.
  bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  if ((message == WM_SYSKEYDOWN && wParam == VK_F10 && shift) ||
      (message == WM_KEYDOWN && wParam == VK_APPS)) {
    SendMessageW(GetParent(list), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list), -1);
    return 0;
  }
  if (message == WM_KEYDOWN && wParam == VK_SPACE) {
    toggleSelected(list);
    return 0;
  }
  // The list view's own toggle of the focused row alone.
  if (message == WM_CHAR && wParam == ' ') return 0;
  return CallWindowProcW(gWindow.listProcedure, list, message, wParam, lParam);
}

void setButtons(HWND dialog, bool on) {
  for (int id : gButtons)
    EnableWindow(GetDlgItem(dialog, id), on);
  EnableWindow(listOf(dialog), on);
}

// The commands run their own dialogs and progress, owned by this window: it takes no
// other command meanwhile, its buttons and list greyed as the main window's are during
// a copy.
void runCommand(HWND dialog, int command) {
  if (gWindow.busy) return;
  gWindow.busy = true;
  setButtons(dialog, false);
  HWND list = listOf(dialog);
  bool refill = false;
  switch (command) {
    case RecoveryCopy:
      copyTickedRecordings(tickedItems(list));
      break;
    case RecoverySaveList:
      saveRecoveryList();
      break;
    case RecoveryPlaySample:
      playRecoverySample(*gWindow.list, chosenItem(list));
      break;
    case RecoverySearchAgain:
      refill = searchRecoveries(messageText(MsgSearchingFreeClusters), true) == 0;
      break;
  }
  setButtons(dialog, true);
  gWindow.busy = false;
  if (refill) {
    ListView_DeleteAllItems(list);
    fillRows(dialog);
  } else {
    refreshCells(dialog);
  }
  SetActiveWindow(dialog);
  SetFocus(list);
}

void showListMenu(HWND dialog, LPARAM position) {
  HWND list = listOf(dialog);
  POINT at = {GET_X_LPARAM(position), GET_Y_LPARAM(position)};
  if (at.x == -1 && at.y == -1) {
    // From the keyboard: under the focused row, or at the list's corner.
    RECT rect = {};
    int row = ListView_GetNextItem(list, -1, LVNI_FOCUSED);
    if (row >= 0 && ListView_GetItemRect(list, row, &rect, LVIR_LABEL)) {
      at = {rect.left, rect.bottom};
    } else {
      at = {0, 0};
    }
    ClientToScreen(list, &at);
  }
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  AppendMenuW(menu, MF_STRING, RecoveryTickAll, widen(messageText(MsgTickAll)).c_str());
  AppendMenuW(menu, MF_STRING, RecoveryTickNone, widen(messageText(MsgTickNone)).c_str());
  bool anySelected = ListView_GetSelectedCount(list) > 0;
  AppendMenuW(menu, MF_STRING | (anySelected ? MF_ENABLED : MF_GRAYED), RecoveryTickSelected,
              widen(messageText(MsgTickSelected)).c_str());
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING | (anySelected ? MF_ENABLED : MF_GRAYED), RecoveryPlaySample,
              widen(messageText(MsgPlaySample)).c_str());
  // The chosen item comes as WM_COMMAND once the menu is closed.
  TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, dialog,
                 nullptr);
  DestroyMenu(menu);
}

// The size and the widths the user gave, kept when either changed.
void rememberLayout(HWND dialog) {
  HWND list = listOf(dialog);
  int widths[RecoveryColumnCount] = {};
  bool columnsChanged = false;
  for (int column = 0; column < RecoveryColumnCount; ++column) {
    widths[column] = unscaled(ListView_GetColumnWidth(list, column), windowDpi(list));
    if (static_cast<size_t>(column) < gWindow.openedWidths.size() &&
        widths[column] != gWindow.openedWidths[static_cast<size_t>(column)])
      columnsChanged = true;
  }
  bool sized = resizableChanged(gWindow.resizable);
  if (!sized && !columnsChanged) return;
  SIZE size = resizableSize(gWindow.resizable);
  rememberWindow(LayoutRecoveryWindow, size.cx, size.cy, columnsChanged ? widths : nullptr,
                 columnsChanged ? RecoveryColumnCount : 0);
}

INT_PTR notify(HWND dialog, const NMHDR* header) {
  HWND list = listOf(dialog);
  if (header->hwndFrom != list) return FALSE;
  switch (header->code) {
    case LVN_COLUMNCLICK: {
      const auto* click = reinterpret_cast<const NMLISTVIEW*>(header);
      if (gWindow.busy) return TRUE;
      // A second click on the same heading turns the order round.
      gWindow.descending = click->iSubItem == gWindow.sortColumn && !gWindow.descending;
      gWindow.sortColumn = click->iSubItem;
      fillRows(dialog);
      return TRUE;
    }
    case LVN_ITEMCHANGED: {
      const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
      if ((change->uChanged & LVIF_STATE) &&
          ((change->uNewState ^ change->uOldState) & LVIS_STATEIMAGEMASK))
        postTickedLine(dialog);
      return TRUE;
    }
    case NM_DBLCLK: {
      const auto* click = reinterpret_cast<const NMITEMACTIVATE*>(header);
      if (click->iItem < 0) return TRUE;
      // A double click on the box itself has ticked it already.
      LVHITTESTINFO hit = {};
      hit.pt = click->ptAction;
      ListView_SubItemHitTest(list, &hit);
      if (hit.flags & LVHT_ONITEMSTATEICON) return TRUE;
      ListView_SetCheckState(list, click->iItem, !ListView_GetCheckState(list, click->iItem));
      return TRUE;
    }
  }
  return FALSE;
}

void closeWindow(HWND dialog) {
  if (gWindow.busy) return;
  rememberLayout(dialog);
  setDialogOwner(gWindow.previousOwner);
  EndDialog(dialog, IDCANCEL);
}

INT_PTR CALLBACK recoveryProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (resizableMessage(&gWindow.resizable, message, wParam, lParam)) return TRUE;
  switch (message) {
    case WM_INITDIALOG: {
      // What this window opens is owned by it, and comes back to it.
      gWindow.previousOwner = setDialogOwner(dialog);
      applyDialogTexts(dialog, TemplateRecovery);
      startResizable(&gWindow.resizable, dialog, gAnchors, static_cast<int>(std::size(gAnchors)),
                     LayoutRecoveryWindow);
      centreDialog(dialog, 0);
      HWND list = listOf(dialog);
      ListView_SetExtendedListViewStyle(
          list, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
      gWindow.listProcedure = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(listKeys)));
      addColumns(list);
      fillRows(dialog);
      sizeColumns(list);
      return TRUE;
    }
    case UpdateTickedLine:
      gWindow.tickedLinePosted = false;
      setItemText(dialog, RecoveryTickedLabel,
                  recoveryTickedLine(tickedItems(listOf(dialog))).c_str());
      return TRUE;
    case WM_NOTIFY:
      SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
      return notify(dialog, reinterpret_cast<const NMHDR*>(lParam));
    case WM_CONTEXTMENU:
      if (reinterpret_cast<HWND>(wParam) == listOf(dialog) && !gWindow.busy)
        showListMenu(dialog, lParam);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case RecoveryCopy:
        case RecoverySaveList:
        case RecoveryPlaySample:
        case RecoverySearchAgain:
          if (HIWORD(wParam) == BN_CLICKED) runCommand(dialog, LOWORD(wParam));
          return TRUE;
        case RecoveryTickAll:
        case RecoveryTickNone:
        case RecoveryTickSelected:
          if (!gWindow.busy) tickRows(listOf(dialog), LOWORD(wParam));
          return TRUE;
        case IDCANCEL:
          closeWindow(dialog);
          return TRUE;
      }
      return TRUE;
  }
  return FALSE;
}

}  // namespace

void showRecoveryWindow(const RecoveryList& list) {
  gWindow = WindowState{};
  gWindow.list = &list;
  DialogBoxParamW(app.instance, MAKEINTRESOURCEW(TemplateRecovery), dialogOwner(),
                  recoveryProcedure, 0);
  gWindow = WindowState{};
}
