// gui_tour: leads the running Windows program through its windows for scripts/gui,
// one step per call, by the program's own messages. Every wait has a deadline.
//   gui_tour main              wait for the main window
//   gui_tour tree              open every folder of the tree and select a recording
//   gui_tour press ID          press the main window's button ID (returns at once)
//   gui_tour dialog            wait for a dialog of the program
//   gui_tour answer ID         press button ID of the program's dialog
//   gui_tour browse FOLDER     choose the folder (a Windows path) in the program's
//                              browse-for-folder dialog and press OK
//   gui_tour trace             press the trace window's button
//   gui_tour map-close         close the occupancy map
//   gui_tour select TEXT       select the tree's first item whose text begins with TEXT
//   gui_tour menu              open the tree's context menu on the selected item
//   gui_tour menu-close        close the open menu
//   gui_tour command ID        send the main window the system menu's command ID
//   gui_tour wait-control ID   wait for a dialog of the program that holds control ID
//   gui_tour wait-gone ID      wait until no dialog of the program holds control ID
//   gui_tour tick ID ROW       tick the row of the list view ID of the program's dialog
//   gui_tour heading ID COLUMN click the heading of the column of the list view ID
//   gui_tour resize ID DX DY   make the dialog that holds control ID wider by DX pixels and
//                              taller by DY
#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr DWORD Deadline = 60000;

HWND waitFor(HWND (*find)()) {
  DWORD start = GetTickCount();
  for (;;) {
    if (HWND found = find()) return found;
    if (GetTickCount() - start > Deadline) return nullptr;
    Sleep(50);
  }
}

HWND mainWindow() {
  return FindWindowA("Oxbane", nullptr);
}

// The trace window, which the program makes once its main window is shown.
HWND traceWindow() {
  return FindWindowA("SpTest", nullptr);
}

DWORD programProcess() {
  DWORD process = 0;
  GetWindowThreadProcessId(mainWindow(), &process);
  return process;
}

BOOL CALLBACK findDialog(HWND window, LPARAM out) {
  char name[16] = {};
  GetClassNameA(window, name, sizeof name);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (strcmp(name, "#32770") != 0 || !IsWindowVisible(window) || process != programProcess())
    return TRUE;
  *reinterpret_cast<HWND*>(out) = window;
  return FALSE;
}

HWND programDialog() {
  HWND found = nullptr;
  EnumWindows(findDialog, reinterpret_cast<LPARAM>(&found));
  return found;
}

void press(HWND window, int id) {
  PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
}

// Opens every item that has children.
void openAll(HWND tree, HTREEITEM item) {
  for (; item; item = TreeView_GetNextSibling(tree, item)) {
    if (HTREEITEM child = TreeView_GetChild(tree, item)) {
      TreeView_Expand(tree, item, TVE_EXPAND);
      openAll(tree, child);
    }
  }
}

// A block of memory in the program's process, for the messages whose structures the
// control reads and writes in its own process.
struct Remote {
  HANDLE process = nullptr;
  char* at = nullptr;
  explicit Remote(size_t size) {
    process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE,
                          programProcess());
    if (process)
      at = static_cast<char*>(
          VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  }
  ~Remote() {
    if (at) VirtualFreeEx(process, at, 0, MEM_RELEASE);
    if (process) CloseHandle(process);
  }
  bool put(size_t offset, const void* bytes, size_t size) {
    return WriteProcessMemory(process, at + offset, bytes, size, nullptr) != 0;
  }
  bool get(size_t offset, void* bytes, size_t size) {
    return ReadProcessMemory(process, at + offset, bytes, size, nullptr) != 0;
  }
};

// The text of a tree item, read in the program's process.
bool itemText(HWND tree, Remote& remote, HTREEITEM item, char* text, int size) {
  TVITEMA query = {};
  query.mask = TVIF_HANDLE | TVIF_TEXT;
  query.hItem = item;
  query.pszText = remote.at + sizeof query;
  query.cchTextMax = size;
  if (!remote.put(0, &query, sizeof query)) return false;
  SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(remote.at));
  return remote.get(sizeof query, text, static_cast<size_t>(size));
}

HTREEITEM findItem(HWND tree, Remote& remote, HTREEITEM item, const char* prefix) {
  for (; item; item = TreeView_GetNextSibling(tree, item)) {
    char text[1024] = {};
    if (itemText(tree, remote, item, text, sizeof text) &&
        strncmp(text, prefix, strlen(prefix)) == 0)
      return item;
    if (HTREEITEM found = findItem(tree, remote, TreeView_GetChild(tree, item), prefix))
      return found;
  }
  return nullptr;
}

BOOL CALLBACK findPopup(HWND window, LPARAM out) {
  char name[16] = {};
  GetClassNameA(window, name, sizeof name);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (strcmp(name, "#32768") != 0 || !IsWindowVisible(window) || process != programProcess())
    return TRUE;
  *reinterpret_cast<HWND*>(out) = window;
  return FALSE;
}

HWND popupMenu() {
  HWND found = nullptr;
  EnumWindows(findPopup, reinterpret_cast<LPARAM>(&found));
  return found;
}

int gControl = 0;
HWND dialogWithControl() {
  HWND dialog = programDialog();
  return dialog && GetDlgItem(dialog, gControl) ? dialog : nullptr;
}

int fail(const char* what) {
  fprintf(stderr, "gui_tour: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return fail("no step given");
  const char* step = argv[1];
  HWND main = waitFor(mainWindow);
  if (!main) return fail("the program's main window did not appear");
  if (strcmp(step, "main") == 0) return 0;
  if (strcmp(step, "tree") == 0) {
    HWND tree = GetDlgItem(main, 2002);
    openAll(tree, TreeView_GetRoot(tree));
    HTREEITEM first = TreeView_GetChild(tree, TreeView_GetRoot(tree));
    if (first) TreeView_SelectItem(tree, first);
    return 0;
  }
  if (strcmp(step, "press") == 0 && argc > 2) {
    press(main, atoi(argv[2]));
    return 0;
  }
  if (strcmp(step, "dialog") == 0) return waitFor(programDialog) ? 0 : fail("no dialog appeared");
  if (strcmp(step, "answer") == 0 && argc > 2) {
    HWND dialog = waitFor(programDialog);
    if (!dialog) return fail("no dialog to answer");
    press(dialog, atoi(argv[2]));
    return 0;
  }
  if (strcmp(step, "browse") == 0 && argc > 2) {
    HWND dialog = waitFor(programDialog);
    if (!dialog) return fail("no dialog to choose the folder in");
    // The path lies behind the room itemText uses.
    constexpr size_t PathAt = 2048;
    size_t size = strlen(argv[2]) + 1;
    Remote remote(PathAt + size);
    if (!remote.at || !remote.put(PathAt, argv[2], size))
      return fail("no memory in the program's process");
    // The dialog fills its tree of folders once it is shown: the folder is chosen again
    // until the tree's selection is the folder's last part, and only then is OK pressed.
    const char* last = strrchr(argv[2], '\\');
    last = last ? last + 1 : argv[2];
    HWND tree = FindWindowExA(dialog, nullptr, "SysTreeView32", nullptr);
    DWORD start = GetTickCount();
    for (;;) {
      SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(remote.at + PathAt));
      char text[260] = {};
      HTREEITEM chosen = tree ? TreeView_GetSelection(tree) : nullptr;
      if (chosen && itemText(tree, remote, chosen, text, sizeof text) && _stricmp(text, last) == 0)
        break;
      if (GetTickCount() - start > Deadline) return fail("the folder could not be chosen");
      Sleep(100);
    }
    press(dialog, IDOK);
    return 0;
  }
  if (strcmp(step, "trace") == 0) {
    HWND trace = waitFor(traceWindow);
    if (!trace) return fail("no trace window");
    press(trace, 1);
    return 0;
  }
  if (strcmp(step, "trace-front") == 0) {
    // Wine without a window manager draws the window it activates over the windows that
    // window owns; Windows keeps an owned window in front of its owner, as a window
    // manager does under Wine. Once the start-up has given the tree the focus (and the
    // screen has drawn the activation), the trace is put in front as it is there.
    HWND trace = waitFor(traceWindow);
    if (!trace) return fail("no trace window");
    HWND tree = GetDlgItem(main, 2002);
    DWORD thread = GetWindowThreadProcessId(main, nullptr);
    DWORD start = GetTickCount();
    for (;;) {
      GUITHREADINFO info = {};
      info.cbSize = sizeof info;
      if (GetGUIThreadInfo(thread, &info) && info.hwndFocus == tree) break;
      if (GetTickCount() - start > Deadline) return fail("the tree did not take the focus");
      Sleep(50);
    }
    Sleep(500);
    SetWindowPos(trace, HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return 0;
  }
  if (strcmp(step, "map-close") == 0) {
    HWND map = FindWindowA("MapM_HDD", nullptr);
    if (!map) return fail("no map window");
    press(map, 1);
    return 0;
  }
  if (strcmp(step, "select") == 0 && argc > 2) {
    HWND tree = GetDlgItem(main, 2002);
    Remote remote(4096);
    if (!remote.at) return fail("no memory in the program's process");
    // The tree fills while the disk is read (its reads run on a thread of their own, the
    // window already up): the item is waited for.
    HTREEITEM item = nullptr;
    for (DWORD start = GetTickCount(); !item && GetTickCount() - start <= Deadline; Sleep(50))
      item = findItem(tree, remote, TreeView_GetRoot(tree), argv[2]);
    if (!item) return fail("no such item");
    TreeView_EnsureVisible(tree, item);
    TreeView_SelectItem(tree, item);
    // Scrolled back to the left edge, which showing the item may have left.
    SendMessageA(tree, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
    return 0;
  }
  if (strcmp(step, "menu") == 0) {
    PostMessageA(main, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(GetDlgItem(main, 2002)), -1);
    return waitFor(popupMenu) ? 0 : fail("no menu opened");
  }
  if (strcmp(step, "menu-close") == 0) {
    HWND popup = popupMenu();
    if (!popup) return fail("no menu open");
    PostMessageA(popup, WM_KEYDOWN, VK_ESCAPE, 0);
    return 0;
  }
  if (strcmp(step, "command") == 0 && argc > 2) {
    PostMessageA(main, WM_SYSCOMMAND, static_cast<WPARAM>(atoi(argv[2])), 0);
    return 0;
  }
  if (strcmp(step, "wait-control") == 0 && argc > 2) {
    gControl = atoi(argv[2]);
    return waitFor(dialogWithControl) ? 0 : fail("no such dialog appeared");
  }
  if (strcmp(step, "wait-gone") == 0 && argc > 2) {
    gControl = atoi(argv[2]);
    return waitFor([]() -> HWND { return dialogWithControl() ? nullptr : mainWindow(); })
               ? 0
               : fail("the dialog stayed");
  }
  if (strcmp(step, "tick") == 0 && argc > 3) {
    gControl = atoi(argv[2]);
    HWND dialog = waitFor(dialogWithControl);
    if (!dialog) return fail("no such dialog");
    Remote remote(sizeof(LVITEMA));
    if (!remote.at) return fail("no memory in the program's process");
    LVITEMA item = {};
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(2);
    remote.put(0, &item, sizeof item);
    SendMessageA(GetDlgItem(dialog, gControl), LVM_SETITEMSTATE, static_cast<WPARAM>(atoi(argv[3])),
                 reinterpret_cast<LPARAM>(remote.at));
    return 0;
  }
  if (strcmp(step, "heading") == 0 && argc > 3) {
    gControl = atoi(argv[2]);
    HWND dialog = waitFor(dialogWithControl);
    if (!dialog) return fail("no such dialog");
    auto header =
        reinterpret_cast<HWND>(SendMessageA(GetDlgItem(dialog, gControl), LVM_GETHEADER, 0, 0));
    Remote remote(sizeof(RECT));
    if (!header || !remote.at) return fail("no heading");
    SendMessageA(header, HDM_GETITEMRECT, static_cast<WPARAM>(atoi(argv[3])),
                 reinterpret_cast<LPARAM>(remote.at));
    RECT rect = {};
    remote.get(0, &rect, sizeof rect);
    LPARAM at = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    PostMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(header, WM_LBUTTONUP, 0, at);
    return 0;
  }
  if (strcmp(step, "resize") == 0 && argc > 4) {
    gControl = atoi(argv[2]);
    HWND dialog = waitFor(dialogWithControl);
    if (!dialog) return fail("no such dialog");
    RECT rect = {};
    GetWindowRect(dialog, &rect);
    SetWindowPos(dialog, nullptr, 0, 0, rect.right - rect.left + atoi(argv[3]),
                 rect.bottom - rect.top + atoi(argv[4]), SWP_NOMOVE | SWP_NOZORDER);
    return 0;
  }
  return fail("unknown step");
}
