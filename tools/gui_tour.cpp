// gui_tour: leads the running Windows program through its windows for scripts/gui,
// one step per call, by the program's own messages. Every wait has a deadline.
//   gui_tour main              wait for the main window
//   gui_tour tree              open every folder of the tree and select a recording
//   gui_tour press ID          press the main window's button ID (returns at once)
//   gui_tour dialog            wait for a dialog of the program
//   gui_tour answer ID         press button ID of the program's dialog
//   gui_tour trace             press the trace window's button
//   gui_tour map-close         close the occupancy map
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr DWORD Deadline = 20000;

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
  if (strcmp(step, "trace") == 0) {
    HWND trace = FindWindowA("SpTest", nullptr);
    if (!trace) return fail("no trace window");
    press(trace, 1);
    return 0;
  }
  if (strcmp(step, "map-close") == 0) {
    HWND map = FindWindowA("MapM_HDD", nullptr);
    if (!map) return fail("no map window");
    press(map, 1);
    return 0;
  }
  return fail("unknown step");
}
