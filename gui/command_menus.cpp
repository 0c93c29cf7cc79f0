// The commands beyond the buttons in two menus: the tree's context menu, opened by a
// right click on an item or by Shift+F10 or the menu key on the selected one, whose
// commands act on that item, and the main window's system menu. Which items apply,
// their texts and what they do are the engine's (app/menu_commands).
#include <windows.h>

#include <windowsx.h>

#include <commctrl.h>

#include "app/menu_commands.h"
#include "base/messages.h"
#include "gui/app.h"
#include "gui/views.h"

namespace {

void appendCommands(HMENU menu) {
  int count = 0;
  const MenuItem* items = menuItems(&count);
  for (int i = 0; i < count; ++i) {
    if (items[i].command == 0) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(items[i].command),
                  widen(messageText(items[i].message)).c_str());
    }
  }
}

// The item under the point of the tree's client area, or nullptr.
HTREEITEM itemAt(HWND tree, POINT point) {
  TVHITTESTINFO hit = {};
  hit.pt = point;
  SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  return hit.hItem && (hit.flags & TVHT_ONITEM) ? hit.hItem : nullptr;
}

const MenuCommandsView gView = {showRescueReport, showRecoveryWindow};

WNDPROC gTreeProcedure = nullptr;

// Shift+F10 and the menu key open the menu themselves: the tree hands neither to the
// window procedure that would (not under every system).
LRESULT CALLBACK treeKeys(HWND tree, UINT message, WPARAM wParam, LPARAM lParam) {
  bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  if ((message == WM_SYSKEYDOWN && wParam == VK_F10 && shift) ||
      (message == WM_KEYDOWN && wParam == VK_APPS)) {
    showTreeMenu(GetParent(tree), tree, -1);
    return 0;
  }
  return CallWindowProcW(gTreeProcedure, tree, message, wParam, lParam);
}

}  // namespace

bool isMenuCommand(int id) {
  int count = 0;
  const MenuItem* items = menuItems(&count);
  for (int i = 0; i < count; ++i) {
    if (items[i].command != 0 && items[i].command == id) return true;
  }
  return false;
}

void updateCommandMenu(HMENU menu, intptr_t item) {
  int count = 0;
  const MenuItem* items = menuItems(&count);
  for (int i = 0; i < count; ++i) {
    UINT id = static_cast<UINT>(items[i].command);
    if (id == 0 || GetMenuState(menu, id, MF_BYCOMMAND) == static_cast<UINT>(-1)) continue;
    // The texts follow a change of language, and say what the command acts on.
    ModifyMenuW(menu, id, MF_BYCOMMAND | MF_STRING, id,
                widen(messageText(menuCommandMessage(static_cast<int>(id), item))).c_str());
    EnableMenuItem(
        menu, id,
        MF_BYCOMMAND | (menuCommandEnabled(static_cast<int>(id), item) ? MF_ENABLED : MF_GRAYED));
    if (items[i].checkable)
      CheckMenuItem(menu, id, MF_BYCOMMAND | (menuCommandChecked(id) ? MF_CHECKED : MF_UNCHECKED));
  }
}

void addSystemMenuCommands(HWND window) {
  HMENU menu = GetSystemMenu(window, FALSE);
  if (!menu) return;
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  appendCommands(menu);
}

// Where a menu from the keyboard opens for the item: below its label while the label is
// in view; otherwise (scrolled away) at the tree's top left corner.
POINT keyboardMenuPoint(HWND tree, HTREEITEM item) {
  RECT client = {};
  GetClientRect(tree, &client);
  RECT label = {};
  POINT at = {client.left, client.top};
  if (TreeView_GetItemRect(tree, item, &label, TRUE) && label.bottom > client.top &&
      label.top < client.bottom && label.left < client.right) {
    at = {label.left > client.left ? label.left : client.left,
          label.bottom < client.bottom ? label.bottom : client.bottom};
  }
  ClientToScreen(tree, &at);
  return at;
}

void showTreeMenu(HWND window, HWND tree, LPARAM position) {
  POINT at = {GET_X_LPARAM(position), GET_Y_LPARAM(position)};
  HTREEITEM item = nullptr;
  if (at.x == -1 && at.y == -1) {
    // From the keyboard: at the selected item.
    item = TreeView_GetSelection(tree);
    if (!item) return;
    at = keyboardMenuPoint(tree, item);
  } else {
    // A right click selects the item it is on; beside the items there is no menu.
    POINT client = at;
    ScreenToClient(tree, &client);
    item = itemAt(tree, client);
    if (!item) return;
    TreeView_SelectItem(tree, item);
  }
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  auto onItem = reinterpret_cast<intptr_t>(item);
  appendCommands(menu);
  updateCommandMenu(menu, onItem);
  int command = static_cast<int>(TrackPopupMenu(
      menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, at.x,
      at.y, 0, window, nullptr));
  DestroyMenu(menu);
  // The command acts on the item the menu was opened on.
  if (command != 0 && isMenuCommand(command)) runMenuCommand(command, onItem);
}

void openMenuByKeys(HWND tree) {
  gTreeProcedure = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(tree, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(treeKeys)));
}

void installMenuCommands() {
  setMenuCommandsView(&gView);
}
