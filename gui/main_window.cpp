#include "gui/main_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "app/about.h"
#include "app/catalogue_export.h"
#include "app/disk_image.h"
#include "app/main_window.h"
#include "app/menu_commands.h"
#include "app/options.h"
#include "app/progress_dialogs.h"
#include "app/startup.h"
#include "base/boxes.h"
#include "base/messages.h"
#include "base/text.h"
#include "catalogue/selection.h"
#include "copy/copy_commands.h"
#include "gui/app.h"
#include "gui/tree_view.h"
#include "gui/views.h"
#include "platform/system.h"
#include "settings/window_layout.h"

namespace {

constexpr int TreeBitmap = 2;
bool gFontFailed = false;
// The window's first size where no width is kept and the screen allows it, and the
// least client area that holds the bottom row's texts and buttons (96-DPI pixels).
constexpr int DesignWidth = 982;
constexpr int DesignHeight = 680;
constexpr int MinimumClientWidth = 912;
constexpr int MinimumClientHeight = 320;
// The columns of a recording's line before its size (the name, source and quality).
constexpr int RecordingLineColumns = 70;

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

// The main window as the engine tells it what changed.
void selectionChanged(uint32_t count, uint64_t bytes) {
  ChosenLines lines = chosenLines(count, bytes);
  setControlText(ControlChosenCount, lines.count.c_str());
  setControlText(ControlChosenSize, lines.size.c_str());
}

void groupNoticeChanged(const char* notice) {
  setControlText(ControlGroupNotice, notice);
}

void capacityChanged(const char* line) {
  setControlText(ControlCapacity, line);
}

void clearEnabled(bool on) {
  enableControl(ControlClear, on);
}

void commandsEnabled(MainCommands which, bool on) {
  static constexpr int All[] = {ControlTree,     ControlCopy,      ControlOptions, ControlQuit,
                                ControlCapacity, ControlWriteText, ControlAbout};
  static constexpr int OfDisk[] = {ControlTree, ControlCopy, ControlWriteText};
  if (which == CommandsAll) {
    for (int id : All)
      enableControl(id, on);
  } else {
    for (int id : OfDisk)
      enableControl(id, on);
  }
}

void captionsChanged(const MainCaptions& captions) {
  setControlText(ControlCopy, captions.copy);
  setControlText(ControlOptions, captions.options);
  setControlText(ControlQuit, captions.quit);
  setControlText(ControlClear, captions.clear);
  setControlText(ControlWriteText, captions.writeText);
}

bool isMinimized() {
  return app.minimized;
}

void setTitle(const char* text) {
  setText(app.mainWindow, text);
}

// UpdateWindow sends WM_PAINT straight to the window without waiting for the message loop, so
// changed texts appear during long work. With nothing invalid it does nothing.
void repaint() {
  UpdateWindow(app.mainWindow);
}

// The class cursor comes back as soon as the mouse moves over the window and messages are handled,
// so the hourglass lasts only while the work keeps the message loop waiting.
void setWaitCursor(bool wait) {
  SetCursor(LoadCursorA(nullptr, wait ? IDC_WAIT : IDC_ARROW));
  // The tree is not drawn while it fills, the trace only now and then.
  freezeTreeDrawing(wait);
  setTraceBusy(wait);
}

const MainWindowView gView = {selectionChanged, groupNoticeChanged, capacityChanged, clearEnabled,
                              commandsEnabled,  captionsChanged,    isMinimized,     setTitle,
                              repaint,          setWaitCursor};

HWND addControl(HWND window, int id, const wchar_t* className, const char* text, DWORD style,
                DWORD exStyle) {
  return CreateWindowExW(exStyle, className, widen(text).c_str(), WS_CHILD | WS_VISIBLE | style, 0,
                         0, 0, 0, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         app.instance, nullptr);
}

// The fonts at the window's DPI, given to its controls (the old ones deleted after).
int makeFonts(HWND window, UINT dpi) {
  HFONT dialog = makeDialogFont(dpi);
  HFONT tree = makeFixedFont(dpi);
  if (!dialog || !tree) {
    if (dialog) DeleteObject(dialog);
    if (tree) DeleteObject(tree);
    return -1;
  }
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    HFONT font = GetDlgCtrlID(child) == ControlTree ? tree : dialog;
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
  if (app.dialogFont) DeleteObject(app.dialogFont);
  if (app.treeFont) DeleteObject(app.treeFont);
  app.dialogFont = dialog;
  app.treeFont = tree;
  return 0;
}

// The tree's pictures at the window's DPI: the 16-pixel strip as it is at 96 DPI, else
// each pixel repeated (never blended), so that no picture is blurred.
void setTreeImages(HWND tree, UINT dpi) {
  int size = scaled(16, dpi);
  HBITMAP strip = LoadBitmapW(app.instance, MAKEINTRESOURCEW(TreeBitmap));
  HIMAGELIST images = ImageList_Create(size, size, size == 16 ? ILC_COLOR4 : ILC_COLOR24, 8, 8);
  if (images && strip && size == 16) {
    ImageList_Add(images, strip, nullptr);
  } else if (images && strip) {
    BITMAP shape = {};
    GetObjectW(strip, sizeof shape, &shape);
    HDC screen = GetDC(nullptr);
    HDC from = CreateCompatibleDC(screen);
    HDC to = CreateCompatibleDC(screen);
    HBITMAP big = CreateCompatibleBitmap(screen, shape.bmWidth * size / 16, size);
    HGDIOBJ oldFrom = SelectObject(from, strip);
    HGDIOBJ oldTo = SelectObject(to, big);
    SetStretchBltMode(to, COLORONCOLOR);
    StretchBlt(to, 0, 0, shape.bmWidth * size / 16, size, from, 0, 0, shape.bmWidth, shape.bmHeight,
               SRCCOPY);
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
    DeleteDC(from);
    DeleteDC(to);
    ReleaseDC(nullptr, screen);
    ImageList_Add(images, big, nullptr);
    DeleteObject(big);
  }
  if (strip) DeleteObject(strip);
  auto old = reinterpret_cast<HIMAGELIST>(
      SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images)));
  if (old) ImageList_Destroy(old);
}

// The work area of the screen the window is on.
RECT workArea(HWND window) {
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  app.monitorInfo(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
  return monitor.rcWork;
}

// The controls in the client area: the capacity line and the group notice along the
// top, the tree between, the chosen files' lines and the buttons along the bottom, in
// the lengths of a 96-DPI screen scaled to the window's.
void layout(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  UINT dpi = windowDpi(window);
  auto s = [dpi](int value) { return scaled(value, dpi); };
  int w = client.right;
  int h = client.bottom;
  int a = w / 2;
  const struct {
    int id;
    int x, y, width, height;
  } places[] = {
      {ControlCapacity, s(6), s(2), s(560), s(22)},
      {ControlGroupNotice, w - s(206), s(6), s(200), s(18)},
      {ControlTree, s(6), s(24), w - s(12), h - s(66)},
      {ControlChosenCount, s(6), h - s(42), s(160), s(18)},
      {ControlChosenSize, s(6), h - s(22), s(160), s(18)},
      {ControlCopy, a - s(290), h - s(30), s(100), s(24)},
      {ControlClear, a - s(170), h - s(30), s(100), s(24)},
      {ControlWriteText, a - s(50), h - s(30), s(100), s(24)},
      {ControlOptions, a + s(70), h - s(30), s(100), s(24)},
      {ControlQuit, a + s(190), h - s(30), s(100), s(24)},
      {ControlAbout, w - s(50), h - s(22), s(50), s(22)},
  };
  HDWP moves = BeginDeferWindowPos(static_cast<int>(std::size(places)));
  for (const auto& place : places) {
    if (!moves) break;
    moves = DeferWindowPos(moves, control(place.id), nullptr, place.x, place.y, place.width,
                           place.height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (moves) EndDeferWindowPos(moves);
}

int create(HWND window) {
  app.mainWindow = window;
  addControl(window, ControlCapacity, L"button", "", 0, WS_EX_STATICEDGE);
  addControl(window, ControlGroupNotice, L"static", "", SS_RIGHT, 0);
  HWND tree = addControl(window, ControlTree, WC_TREEVIEWW, "Tree View",
                         WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                             TVS_DISABLEDRAGDROP | TVS_SHOWSELALWAYS,
                         WS_EX_CLIENTEDGE);
  addControl(window, ControlChosenCount, L"static", "", 0, 0);
  addControl(window, ControlChosenSize, L"static", "", 0, 0);
  MainCaptions captions = mainCaptions();
  addControl(window, ControlCopy, L"button", captions.copy, WS_TABSTOP, 0);
  addControl(window, ControlClear, L"button", captions.clear, WS_DISABLED, 0);
  addControl(window, ControlWriteText, L"button", captions.writeText, 0, 0);
  addControl(window, ControlOptions, L"button", captions.options, WS_TABSTOP, 0);
  addControl(window, ControlQuit, L"button", captions.quit, WS_TABSTOP, 0);
  addControl(window, ControlAbout, L"button", aboutButtonCaption(), 0, WS_EX_STATICEDGE);
  UINT dpi = windowDpi(window);
  if (makeFonts(window, dpi) != 0) {
    gFontFailed = true;
    return -1;
  }
  if (!tree) return -1;
  layout(window);
  setTreeImages(tree, dpi);
  setTreeControl(windowsTree(tree));
  setMainWindowView(&gView);
  addSystemMenuCommands(window);
  openMenuByKeys(tree);
  // A disk image dropped on the window is opened as the disk.
  DragAcceptFiles(window, TRUE);
  return 0;
}

// The restored window's size in 96-DPI pixels.
SIZE normalSize(HWND window) {
  WINDOWPLACEMENT placement = {};
  placement.length = sizeof placement;
  GetWindowPlacement(window, &placement);
  const RECT& r = placement.rcNormalPosition;
  UINT dpi = windowDpi(window);
  return {unscaled(r.right - r.left, dpi), unscaled(r.bottom - r.top, dpi)};
}

SIZE gOpenedSize = {};  // the size it opened with, in 96-DPI pixels

// A size the user gave the window is kept in the configuration for its next start.
void rememberMainSize(HWND window) {
  SIZE now = normalSize(window);
  if (now.cx == gOpenedSize.cx && now.cy == gOpenedSize.cy) return;
  rememberWindow(LayoutMainWindow, now.cx, now.cy, nullptr, 0);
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

// The result goes back to the tree. A nonzero answer to a double click keeps the tree from also
// expanding or collapsing the item.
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
    case WM_GETMINMAXINFO: {
      // No smaller than its buttons and lines need, but never larger than the screen it
      // is on: a screen that is small for its DPI gets a window that it shows whole.
      UINT dpi = windowDpi(window);
      RECT least = {0, 0, scaled(MinimumClientWidth, dpi), scaled(MinimumClientHeight, dpi)};
      AdjustWindowRectEx(&least, static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)));
      RECT work = workArea(window);
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      info->ptMinTrackSize.x = std::min<LONG>(least.right - least.left, work.right - work.left);
      info->ptMinTrackSize.y = std::min<LONG>(least.bottom - least.top, work.bottom - work.top);
      return 0;
    }
    case MessageDpiChanged: {
      // Moved to a screen of another DPI: fonts, pictures and places at the new one, in
      // the rectangle the system proposes.
      UINT dpi = HIWORD(wParam);
      makeFonts(window, dpi);
      setTreeImages(control(ControlTree), dpi);
      const RECT* proposed = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(window, nullptr, proposed->left, proposed->top, proposed->right - proposed->left,
                   proposed->bottom - proposed->top, SWP_NOZORDER | SWP_NOACTIVATE);
      layout(window);
      return 0;
    }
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
        setText(window, mainTitle());
      }
      if (wParam != SIZE_MINIMIZED && window == app.mainWindow) layout(window);
      return 0;
    case WM_DROPFILES: {
      // The first file dropped; none while work runs.
      auto drop = reinterpret_cast<HDROP>(wParam);
      UINT length = DragQueryFileW(drop, 0, nullptr, 0);
      std::wstring path(length + 1, L'\0');
      UINT got = DragQueryFileW(drop, 0, path.data(), length + 1);
      DragFinish(drop);
      if (got > 0 && mainMayClose)
        openDiskImage(narrow(path.c_str(), static_cast<int>(got)).c_str());
      return 0;
    }
    case WM_CLOSE:
      if (mainMayClose) {
        DestroyWindow(window);
      } else {
        showError(messageText(MsgInterruptCopyFirst));
      }
      return 0;
    case WM_DESTROY:
      // A window whose creation failed never became the main window: the start-up ends
      // and tells why (MsgFontFailed), and no quit message may close that box.
      if (window != app.mainWindow) return 0;
      rememberMainSize(window);
      releaseTreeImages();
      shutdownProgram();
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// The pixels of the tree's widest line: a recording's line (its columns up to the time,
// with the locale's date and time) at depth 2, with its picture, indent and the
// vertical scroll bar.
int recordingLineWidth(HWND tree) {
  LocalTime sample;
  sample.year = 2008;
  sample.month = 12;
  sample.day = 28;
  sample.hour = 23;
  sample.minute = 59;
  sample.second = 59;
  char date[64] = "00.00.0000";
  char time[64] = "00:00:00";
  sys.formatShortDate(sample, date, sizeof date);
  sys.formatTime24(sample, time, sizeof time);
  char tail[256];
  formatText(tail, sizeof tail, "%15s %s  [%8s]  %c %10s  %8s", "1 234 567 890", "", "02:00:00",
             'R', date, time);
  std::wstring line(RecordingLineColumns, L'0');
  line += widen(tail);
  HDC dc = GetDC(tree);
  HGDIOBJ old = SelectObject(dc, app.treeFont);
  SIZE text = {};
  GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &text);
  SelectObject(dc, old);
  ReleaseDC(tree, dc);
  UINT dpi = windowDpi(tree);
  int indent = static_cast<int>(SendMessageW(tree, TVM_GETINDENT, 0, 0));
  return text.cx + 3 * indent + scaled(16 + 8, dpi) + GetSystemMetrics(SM_CXVSCROLL) +
         2 * GetSystemMetrics(SM_CXEDGE) + 2 * GetSystemMetrics(SM_CXBORDER);
}

// The first size: as the configuration keeps it, else wide enough for a recording's
// line; within the work area, in its middle.
void placeFirstTime(HWND window) {
  UINT dpi = windowDpi(window);
  RECT outer = {};
  RECT client = {};
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  int frameWidth = (outer.right - outer.left) - client.right;
  int width = 0;
  int height = 0;
  if (keptWindowSize(LayoutMainWindow, &width, &height)) {
    width = scaled(width, dpi);
    height = scaled(height, dpi);
  } else {
    width = std::max(scaled(DesignWidth, dpi),
                     recordingLineWidth(control(ControlTree)) + scaled(12, dpi) + frameWidth);
    height = scaled(DesignHeight, dpi);
  }
  RECT work = workArea(window);
  width = std::min<int>(width, work.right - work.left);
  height = std::min<int>(height, work.bottom - work.top);
  SetWindowPos(window, nullptr, work.left + (work.right - work.left - width) / 2,
               work.top + (work.bottom - work.top - height) / 2, width, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  gOpenedSize = normalSize(window);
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

  gFontFailed = false;
  HWND window = CreateWindowExW(
      0, MainWindowClass, widen(mainTitle()).c_str(),
      WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, CW_USEDEFAULT,
      CW_USEDEFAULT, DesignWidth, DesignHeight, nullptr, nullptr, app.instance, nullptr);
  if (!window) {
    app.mainWindow = nullptr;
    return gFontFailed ? StartupFontFailed : -1;
  }
  placeFirstTime(window);
  ShowWindow(window, app.showCommand);
  UpdateWindow(window);
  return 0;
}
