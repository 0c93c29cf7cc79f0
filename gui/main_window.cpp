#include "gui/main_window.h"

#include <commctrl.h>

#include <cstring>

#include "app/about.h"
#include "app/catalogue_export.h"
#include "app/menu_commands.h"
#include "app/options.h"
#include "app/startup.h"
#include "base/boxes.h"
#include "base/main_window.h"
#include "base/messages.h"
#include "base/progress.h"
#include "catalogue/selection.h"
#include "copy/copy_commands.h"
#include "gui/app.h"
#include "gui/tree_view.h"
#include "gui/views.h"

namespace {

constexpr int TreeBitmap = 2;
bool gFontFailed = false;

HWND control(int id) {
  return GetDlgItem(app.mainWindow, id);
}

// The main window as the engine sees it.
void enableControl(int id, bool on) {
  EnableWindow(control(id), on ? TRUE : FALSE);
}

void setControlText(int id, const char* text) {
  setItemText(app.mainWindow, id, text);
}

bool isMinimized() {
  return app.minimized;
}

void setTitle(const char* text) {
  setText(app.mainWindow, text);
}

void repaint() {
  UpdateWindow(app.mainWindow);
}

void setWaitCursor(bool wait) {
  SetCursor(LoadCursorA(nullptr, wait ? IDC_WAIT : IDC_ARROW));
  // The tree is not drawn while it fills, the trace only now and then.
  freezeTreeDrawing(wait);
  setTraceBusy(wait);
}

const MainWindowView gView = {enableControl, setControlText, isMinimized,
                              setTitle,      repaint,        setWaitCursor};

HFONT makeFont(int height, BYTE charSet, BYTE pitchAndFamily, const wchar_t* face) {
  LOGFONTW font = {};
  font.lfHeight = height;
  font.lfCharSet = charSet;
  font.lfPitchAndFamily = pitchAndFamily;
  wcscpy(font.lfFaceName, face);
  return app.createFont(&font);
}

HWND addControl(HWND window, int id, const wchar_t* className, const char* text, DWORD style,
                DWORD exStyle, int x, int y, int width, int height, HFONT font) {
  HWND child = CreateWindowExW(
      exStyle, className, widen(text).c_str(), WS_CHILD | WS_VISIBLE | style, x, y, width, height,
      window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), app.instance, nullptr);
  if (child) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return child;
}

int create(HWND window) {
  app.mainWindow = window;
  app.dialogFont = makeFont(16, ANSI_CHARSET, 0, L"MS Sans Serif");
  app.treeFont = makeFont(15, DEFAULT_CHARSET, FF_MODERN, L"Courier New");
  if (!app.dialogFont || !app.treeFont) {
    gFontFailed = true;
    return -1;
  }
  RECT client;
  GetClientRect(window, &client);
  int w = client.right;
  int h = client.bottom;
  int a = w / 2;
  HFONT dialog = app.dialogFont;
  addControl(window, ControlCapacity, L"button", "", 0, WS_EX_STATICEDGE, 6, 2, 560, 22, dialog);
  addControl(window, ControlGroupNotice, L"static", "", SS_RIGHT, 0, w - 206, 6, 200, 18, dialog);
  HWND tree = addControl(window, ControlTree, WC_TREEVIEWW, "Tree View",
                         WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                             TVS_DISABLEDRAGDROP | TVS_SHOWSELALWAYS,
                         WS_EX_CLIENTEDGE, 6, 24, w - 12, h - 66, app.treeFont);
  addControl(window, ControlChosenCount, L"static", "", 0, 0, 6, h - 42, 160, 18, dialog);
  addControl(window, ControlChosenSize, L"static", "", 0, 0, 6, h - 22, 160, 18, dialog);
  addControl(window, ControlCopy, L"button", messageText(4), WS_TABSTOP, 0, a - 290, h - 30, 100,
             24, dialog);
  addControl(window, ControlClear, L"button", messageText(123), WS_DISABLED, 0, a - 170, h - 30,
             100, 24, dialog);
  addControl(window, ControlWriteText, L"button", messageText(146), 0, 0, a - 50, h - 30, 100, 24,
             dialog);
  addControl(window, ControlOptions, L"button", messageText(5), WS_TABSTOP, 0, a + 70, h - 30, 100,
             24, dialog);
  addControl(window, ControlQuit, L"button", messageText(6), WS_TABSTOP, 0, a + 190, h - 30, 100,
             24, dialog);
  addControl(window, ControlAbout, L"button", aboutButtonCaption(), 0, WS_EX_STATICEDGE, w - 50,
             h - 22, 50, 22, dialog);
  if (!tree) return -1;

  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR4, 8, 8);
  HBITMAP strip = LoadBitmapW(app.instance, MAKEINTRESOURCEW(TreeBitmap));
  if (images && strip) ImageList_Add(images, strip, nullptr);
  if (strip) DeleteObject(strip);
  SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
  setTreeControl(windowsTree(tree));
  setMainWindowView(&gView);
  addSystemMenuCommands(window);
  openMenuByKeys(tree);
  return 0;
}

// The tree's pictures go with the window: the tree no longer shows them, and they are
// given back.
void releaseTreeImages() {
  HWND tree = control(ControlTree);
  auto images = reinterpret_cast<HIMAGELIST>(
      SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(nullptr)));
  if (images) ImageList_Destroy(images);
}

LRESULT staticColours(HWND window, HDC dc, HWND child, WPARAM wParam, LPARAM lParam) {
  switch (GetDlgCtrlID(child)) {
    case ControlChosenCount:
    case ControlChosenSize:
      SetTextColor(dc, RGB(0, 0, 200));
      SetBkColor(dc, app.background);
      return reinterpret_cast<LRESULT>(app.backgroundBrush);
    case ControlGroupNotice:
      SetTextColor(dc, RGB(255, 255, 255));
      SetBkColor(dc, RGB(180, 0, 0));
      return reinterpret_cast<LRESULT>(app.backgroundBrush);
  }
  return DefWindowProcW(window, WM_CTLCOLORSTATIC, wParam, lParam);
}

// The item whose picture or label is under the pointer where the double click
// happened; NoItem beside a label, on an expand button or nowhere.
TreeItem itemUnderDoubleClick(HWND tree) {
  DWORD position = GetMessagePos();
  TVHITTESTINFO hit = {};
  hit.pt = {static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
  ScreenToClient(tree, &hit.pt);
  SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  if (!hit.hItem || !(hit.flags & TVHT_ONITEM)) return NoItem;
  return reinterpret_cast<TreeItem>(hit.hItem);
}

LRESULT treeNotice(const NMHDR* notice) {
  if (notice->code == TVN_KEYDOWN) {
    const auto* key = reinterpret_cast<const NMTVKEYDOWN*>(notice);
    if (key->wVKey == VK_INSERT) return chooseAndAdvance() ? 1 : 0;
    return 0;
  }
  if (notice->code == NM_DBLCLK) {
    TreeItem item = itemUnderDoubleClick(notice->hwndFrom);
    if (item == NoItem) return 0;
    bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    return chooseItemByDoubleClick(item, shift) ? 1 : 0;
  }
  return 0;
}

void command(int id) {
  switch (id) {
    case ControlCopy:
      copyCommand();
      break;
    case ControlOptions:
      optionsCommand();
      break;
    case ControlAbout:
      showAboutBox();
      break;
    case ControlClear:
      clearChosen();
      break;
    case ControlCapacity:
      openOccupancyMap();
      break;
    case ControlWriteText:
      writeCatalogue();
      break;
    case ControlQuit:
      shutdownProgram();
      break;
    default:
      // The context menu's commands.
      if (isMenuCommand(id)) runMenuCommand(id);
      break;
  }
}

LRESULT CALLBACK mainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      if (create(window) == 0) return 0;
      app.mainWindow = nullptr;
      return -1;
    case WM_WINDOWPOSCHANGING:
      // The window keeps its size for its whole life.
      reinterpret_cast<WINDOWPOS*>(lParam)->flags |= SWP_NOSIZE;
      return 0;
    case WM_CTLCOLORSTATIC:
      return staticColours(window, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam),
                           wParam, lParam);
    case WM_NOTIFY: {
      const auto* notice = reinterpret_cast<const NMHDR*>(lParam);
      if (notice->idFrom == ControlTree) return treeNotice(notice);
      break;
    }
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) command(LOWORD(wParam));
      return 0;
    case WM_CONTEXTMENU:
      // Elsewhere (the caption) the system's own menu.
      if (reinterpret_cast<HWND>(wParam) != control(ControlTree)) break;
      showTreeMenu(window, control(ControlTree), lParam);
      return 0;
    case WM_INITMENUPOPUP:
      // The system menu: its commands' greying and ticks as they stand now; the system
      // then sets its own items.
      if (HIWORD(lParam)) updateCommandMenu(reinterpret_cast<HMENU>(wParam));
      break;
    case WM_SYSCOMMAND:
      // The low four bits of the id are the system's.
      if (isMenuCommand(static_cast<int>(wParam & 0xFFF0))) {
        runMenuCommand(static_cast<int>(wParam & 0xFFF0));
        return 0;
      }
      break;
    case WM_ACTIVATE:
      // The keyboard's way to the tree's commands (Shift+F10, the menu key) starts at
      // the tree, whatever had the focus before.
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) {
        HWND tree = control(ControlTree);
        if (tree && IsWindowEnabled(tree)) {
          SetFocus(tree);
          return 0;
        }
      }
      break;
    case WM_QUERYENDSESSION:
      // A copy or a search runs: the session waits, with the reason the engine gave.
      return workRunning() ? FALSE : TRUE;
    case WM_ENDSESSION:
      // It ends all the same: the file being written goes, as Abort would take it.
      if (wParam) endSessionDuringWork();
      return 0;
    case WM_SIZE:
      if (wParam == SIZE_MINIMIZED) app.minimized = true;
      if (wParam == SIZE_RESTORED) {
        app.minimized = false;
        setText(window, MainWindowTitle);
      }
      return 0;
    case WM_CLOSE:
      if (mainMayClose) {
        DestroyWindow(window);
      } else {
        showError(messageText(105));
      }
      return 0;
    case WM_DESTROY:
      // A window whose creation failed never became the main window: the start-up ends
      // and tells why (message 7), and no quit message may close that box.
      if (window != app.mainWindow) return 0;
      releaseTreeImages();
      shutdownProgram();
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int createMainWindow() {
  WNDCLASSW windowClass = {};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = mainProcedure;
  windowClass.hInstance = app.instance;
  windowClass.hIcon = app.icon;
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = app.backgroundBrush;
  windowClass.lpszClassName = MainWindowClass;
  if (!RegisterClassW(&windowClass)) return -1;

  int screenWidth = GetSystemMetrics(SM_CXFULLSCREEN);
  int screenHeight = GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION);
  int width = screenWidth < 982 ? screenWidth : 982;
  int height = screenHeight < 680 ? screenHeight : 680;
  gFontFailed = false;
  HWND window = CreateWindowExW(0, MainWindowClass, widen(MainWindowTitle).c_str(),
                                WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX,
                                (screenWidth - width) / 2, (screenHeight - height) / 2, width,
                                height, nullptr, nullptr, app.instance, nullptr);
  if (!window) {
    app.mainWindow = nullptr;
    return gFontFailed ? StartupFontFailed : -1;
  }
  ShowWindow(window, app.showCommand);
  UpdateWindow(window);
  return 0;
}
