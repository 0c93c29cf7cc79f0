// The program's start: the main window and its controls, the trace window, the scan of
// the test drives, the no-disk state, the window's size rules, minimising, and closing.
#include <windows.h>

#include <commctrl.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "app/about.h"
#include "base/main_view.h"
#include "base/messages.h"
#include "base/trace.h"
#include "catalogue/directory_scan.h"
#include "gui/app.h"
#include "gui/main_window.h"
#include "tests/gui/gui_fixture.h"

namespace {

class GuiStartupTest : public GuiTest {};

HWND findTraceWindow() {
  return FindWindowA("SpTest", "SpTest");
}

TEST_F(GuiStartupTest, RecorderDiskFillsTheTreeAndTheTraceStartsWithTheTitle) {
  image::DiskImage disk = image::demoImage(image::Series::Other);
  ASSERT_EQ(start(&disk), 0);
  EXPECT_TRUE(boxTexts().empty());
  EXPECT_EQ(text(mainWindow()), MainWindowTitle);
  // The captions, from the catalogue.
  EXPECT_EQ(controlText(ControlCopy), messageText(MsgCopy));
  EXPECT_EQ(controlText(ControlClear), messageText(MsgClear));
  EXPECT_EQ(controlText(ControlWriteText), messageText(MsgWriteText));
  EXPECT_EQ(controlText(ControlOptions), messageText(MsgOptions));
  EXPECT_EQ(controlText(ControlQuit), messageText(MsgQuit));
  EXPECT_EQ(controlText(ControlAbout), aboutButtonCaption());
  char capacity[512];
  capacityLine(capacity, sizeof capacity);
  EXPECT_EQ(controlText(ControlCapacity), capacity);
  EXPECT_TRUE(IsWindowEnabled(treeWindow()));
  EXPECT_TRUE(IsWindowEnabled(control(ControlCopy)));
  EXPECT_FALSE(IsWindowEnabled(control(ControlClear)));
  EXPECT_GT(SendMessageA(treeWindow(), TVM_GETCOUNT, 0, 0), 10);
  EXPECT_EQ(cutTexts(mainWindow()), std::vector<std::string>{});

  HWND trace = findTraceWindow();
  ASSERT_NE(trace, nullptr);
  EXPECT_EQ(GetWindow(trace, GW_OWNER), mainWindow());
  HWND list = GetDlgItem(trace, 2001);
  ASSERT_NE(list, nullptr);
  wchar_t first[256] = {};
  SendMessageW(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(first));
  EXPECT_EQ(narrow(first), MainWindowTitle);
  LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
  wchar_t last[256] = {};
  SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(count - 1), reinterpret_cast<LPARAM>(last));
  EXPECT_EQ(narrow(last), "End of dump");
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), count - 1);
  expectTraceOverTree(trace);
}

// The tree's pictures are given back when the main window goes.
TEST_F(GuiStartupTest, TheTreesPicturesGoWithTheWindow) {
  image::DiskImage disk = image::demoImage(image::Series::Other);
  ASSERT_EQ(start(&disk), 0);
  HIMAGELIST images = TreeView_GetImageList(treeWindow(), TVSIL_NORMAL);
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(images), 13);
  stop();
  int width = 0, height = 0;
  EXPECT_FALSE(ImageList_GetIconSize(images, &width, &height));
  EXPECT_EQ(ImageList_GetImageCount(images), 0);
}

HFONT WINAPI noFont(const LOGFONTW*) {
  return nullptr;
}

// Windows sends a window whose WM_CREATE fails WM_DESTROY before it goes; Wine does
// not. This hook does as Windows does, after the main window's WM_CREATE, which fails in
// the test that sets it.
LRESULT CALLBACK destroyWhenCreationFails(int code, WPARAM wParam, LPARAM lParam) {
  const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
  wchar_t name[64] = {};
  GetClassNameW(call->hwnd, name, 64);
  if (code == HC_ACTION && call->message == WM_CREATE && wcscmp(name, MainWindowClass) == 0)
    SendMessageA(call->hwnd, WM_DESTROY, 0, 0);
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A font that cannot be made fails the main window's creation: MsgFontFailed stays on the
// screen until the user closes it, and the program ends.
TEST_F(GuiStartupTest, FontThatCannotBeMadeIsToldAndEndsTheStart) {
  HHOOK hook =
      SetWindowsHookExA(WH_CALLWNDPROCRET, destroyWhenCreationFails, nullptr, GetCurrentThreadId());
  answerBox(IDOK);
  EXPECT_EQ(start(nullptr, SW_SHOWNORMAL, [] { app.createFont = noFont; }), -1);
  UnhookWindowsHookEx(hook);
  EXPECT_TRUE(allAnswered());
  EXPECT_EQ(boxTexts(), std::vector<std::string>{messageText(MsgFontFailed)});
  EXPECT_EQ(mainWindow(), nullptr);
  MSG message;
  EXPECT_FALSE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(GuiStartupTest, WithoutARecorderDiskOnlyOptionsQuitAndAboutWork) {
  answerBox(IDOK);
  ASSERT_EQ(start(nullptr), 0);
  EXPECT_EQ(boxTexts(), std::vector<std::string>{messageText(MsgDiskNotFound)});
  EXPECT_EQ(seen()[0].caption, messageText(MsgError));
  EXPECT_FALSE(IsWindowEnabled(treeWindow()));
  EXPECT_FALSE(IsWindowEnabled(control(ControlCopy)));
  EXPECT_FALSE(IsWindowEnabled(control(ControlWriteText)));
  EXPECT_TRUE(IsWindowEnabled(control(ControlOptions)));
  EXPECT_TRUE(IsWindowEnabled(control(ControlQuit)));
  EXPECT_TRUE(IsWindowEnabled(control(ControlAbout)));
  EXPECT_EQ(controlText(ControlCapacity), "");
  EXPECT_EQ(SendMessageA(treeWindow(), TVM_GETCOUNT, 0, 0), 0);
  // The map needs a disk: its command opens nothing.
  clickMain(ControlCapacity);
  EXPECT_EQ(FindWindowA("MapM_HDD", nullptr), nullptr);
}

void expandAll(HWND tree, HTREEITEM item) {
  for (; item; item = TreeView_GetNextSibling(tree, item)) {
    TreeView_Expand(tree, item, TVE_EXPAND);
    expandAll(tree, TreeView_GetChild(tree, item));
  }
}

// The items whose text reaches past the tree's client area.
std::vector<std::string> linesCut(HWND tree) {
  std::vector<std::string> cut;
  RECT client = {};
  GetClientRect(tree, &client);
  std::function<void(HTREEITEM)> walk = [&](HTREEITEM item) {
    for (; item; item = TreeView_GetNextSibling(tree, item)) {
      RECT text = {};
      if (TreeView_GetItemRect(tree, item, &text, TRUE) && text.right > client.right)
        cut.push_back(GuiTest::itemText(tree, item));
      walk(TreeView_GetChild(tree, item));
    }
  };
  walk(TreeView_GetRoot(tree));
  return cut;
}

// The first size shows every recording's whole line; the window resizes and maximises,
// the tree growing with it and the buttons keeping their place along the bottom; the
// size the user gave is kept for the next start.
TEST_F(GuiStartupTest, WindowShowsWholeLinesResizesAndKeepsTheUsersSize) {
  image::DiskImage disk = image::demoImage(image::Series::Other);
  ASSERT_EQ(start(&disk), 0);
  HWND tree = treeWindow();
  expandAll(tree, TreeView_GetRoot(tree));
  EXPECT_EQ(linesCut(tree), std::vector<std::string>{});
  RECT window = {};
  GetWindowRect(mainWindow(), &window);
  EXPECT_TRUE(onScreen(window));
  EXPECT_GT(window.right - window.left, 982);

  auto clientOf = [](HWND control) {
    RECT rect = {};
    GetWindowRect(control, &rect);
    MapWindowPoints(HWND_DESKTOP, mainWindow(), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  };
  RECT main = {};
  GetClientRect(mainWindow(), &main);
  RECT treeBefore = clientOf(tree);
  RECT quitBefore = clientOf(control(ControlQuit));
  int width = window.right - window.left - 100;
  int height = window.bottom - window.top + 60;
  SetWindowPos(mainWindow(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
  RECT treeAfter = clientOf(tree);
  RECT quitAfter = clientOf(control(ControlQuit));
  EXPECT_EQ(treeAfter.right - treeAfter.left, treeBefore.right - treeBefore.left - 100);
  EXPECT_EQ(treeAfter.bottom - treeAfter.top, treeBefore.bottom - treeBefore.top + 60);
  EXPECT_EQ(quitAfter.top - quitBefore.top, 60);
  EXPECT_EQ(cutTexts(mainWindow()), std::vector<std::string>{});

  ShowWindow(mainWindow(), SW_MAXIMIZE);
  EXPECT_TRUE(IsZoomed(mainWindow()));
  RECT maximised = {};
  GetClientRect(mainWindow(), &maximised);
  RECT treeMaximised = clientOf(tree);
  EXPECT_GT(maximised.right, main.right);
  EXPECT_EQ(treeMaximised.right, maximised.right - 6);
  EXPECT_EQ(treeMaximised.bottom, maximised.bottom - 42);
  ShowWindow(mainWindow(), SW_RESTORE);

  // The next start opens at the size the user gave.
  stop();
  ASSERT_EQ(start(&disk), 0);
  GetWindowRect(mainWindow(), &window);
  EXPECT_EQ(window.right - window.left, width);
  EXPECT_EQ(window.bottom - window.top, height);
}

// The height of the font a control is lettered in; 0 when it has none that exists.
int fontHeight(HWND control) {
  auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  LOGFONTW shape = {};
  if (!font || GetObjectW(font, sizeof shape, &shape) == 0) return 0;
  return shape.lfHeight;
}

// A control's rectangle in its parent's client area.
RECT placeIn(HWND parent, HWND control) {
  RECT rect = {};
  GetWindowRect(control, &rect);
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// Moved to a screen of another DPI, each window letters and places its controls at the
// new DPI; the trace keeps fonts of its own when the main window changes its.
TEST_F(GuiStartupTest, AtAScreenOfAnotherDpiEachWindowIsLetteredAndPlacedAtIt) {
  image::DiskImage disk = image::demoImage(image::Series::Other);
  ASSERT_EQ(start(&disk), 0);
  HWND trace = findTraceWindow();
  ASSERT_NE(trace, nullptr);
  HWND list = GetDlgItem(trace, 2001);
  HWND save = GetDlgItem(trace, 1);
  UINT dpi = windowDpi(trace);
  EXPECT_EQ(fontHeight(treeWindow()), scaled(15, windowDpi(mainWindow())));
  EXPECT_EQ(fontHeight(list), scaled(15, dpi));
  EXPECT_EQ(fontHeight(save), scaled(16, dpi));

  RECT proposed = {};
  GetWindowRect(mainWindow(), &proposed);
  SendMessageW(mainWindow(), MessageDpiChanged, MAKEWPARAM(192, 192),
               reinterpret_cast<LPARAM>(&proposed));
  EXPECT_EQ(fontHeight(treeWindow()), 30);
  EXPECT_EQ(fontHeight(control(ControlCopy)), 32);
  EXPECT_EQ(fontHeight(list), scaled(15, dpi));
  EXPECT_EQ(fontHeight(save), scaled(16, dpi));

  GetWindowRect(trace, &proposed);
  proposed.right += 200;
  proposed.bottom += 100;
  SendMessageW(trace, MessageDpiChanged, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&proposed));
  RECT window = {};
  GetWindowRect(trace, &window);
  EXPECT_TRUE(EqualRect(&window, &proposed));
  EXPECT_EQ(fontHeight(list), 23);
  EXPECT_EQ(fontHeight(save), 24);
  RECT client = {};
  GetClientRect(trace, &client);
  RECT listPlace = placeIn(trace, list);
  RECT savePlace = placeIn(trace, save);
  EXPECT_EQ(listPlace.left, 9);
  EXPECT_EQ(listPlace.top, 9);
  EXPECT_EQ(listPlace.right, client.right - 9);
  // The list keeps whole lines: it ends within one line of where it was put.
  auto line = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
  EXPECT_LE(listPlace.bottom, client.bottom - 54);
  EXPECT_GT(listPlace.bottom, client.bottom - 54 - line);
  EXPECT_EQ(savePlace.left, (client.right - 450) / 2);
  EXPECT_EQ(savePlace.right - savePlace.left, 450);
  EXPECT_EQ(savePlace.top, client.bottom - 51);
  EXPECT_EQ(savePlace.bottom - savePlace.top, 36);
  EXPECT_EQ(cutTexts(trace), std::vector<std::string>{});
}

// A screen of 800 x 300 pixels of work area from its top left corner.
BOOL WINAPI smallScreen(HMONITOR monitor, LPMONITORINFO info) {
  if (!GetMonitorInfoW(monitor, info)) return FALSE;
  info->rcWork.right = info->rcWork.left + 800;
  info->rcWork.bottom = info->rcWork.top + 300;
  return TRUE;
}

// On a screen smaller than the window's least size at its DPI (a small screen at 150 %
// or 200 %), the window may be as small as the screen: it never reaches past it.
TEST_F(GuiStartupTest, OnAScreenSmallerThanItsLeastSizeTheWindowFitsTheScreen) {
  image::DiskImage disk = image::demoImage(image::Series::Other);
  ASSERT_EQ(start(&disk, SW_SHOWNORMAL, [] { app.monitorInfo = smallScreen; }), 0);
  RECT window = {};
  GetWindowRect(mainWindow(), &window);
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  smallScreen(MonitorFromWindow(mainWindow(), MONITOR_DEFAULTTOPRIMARY), &monitor);
  EXPECT_EQ(window.right - window.left, 800);
  EXPECT_EQ(window.bottom - window.top, 300);
  EXPECT_TRUE(EqualRect(&window, &monitor.rcWork));
  // Dragged smaller, it stays as large as the screen.
  SetWindowPos(mainWindow(), nullptr, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER);
  GetWindowRect(mainWindow(), &window);
  EXPECT_EQ(window.right - window.left, 800);
  EXPECT_EQ(window.bottom - window.top, 300);
}

TEST_F(GuiStartupTest, RestoringBringsTheStandardTitleBack) {
  image::DiskImage disk = image::demoImage(image::Series::Other);
  ASSERT_EQ(start(&disk), 0);
  SendMessageA(mainWindow(), WM_SIZE, SIZE_MINIMIZED, 0);
  EXPECT_TRUE(mainWindowMinimized());
  setMainTitle("45.3% Ravelin");
  SendMessageA(mainWindow(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(900, 600));
  EXPECT_FALSE(mainWindowMinimized());
  EXPECT_EQ(text(mainWindow()), MainWindowTitle);
}

TEST_F(GuiStartupTest, QuitEndsTheProgramAndShutdownRunsOnce) {
  image::DiskImage disk = image::demoImage(image::Series::Other);
  ASSERT_EQ(start(&disk), 0);
  clickMain(ControlQuit);
  MSG message;
  bool quit = false;
  WPARAM code = 1;
  pumpUntil([&] {
    while (!quit && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        quit = true;
        code = message.wParam;
      } else {
        DispatchMessageA(&message);
      }
    }
    return quit;
  });
  EXPECT_TRUE(quit);
  EXPECT_EQ(code, 0u);
  // The window goes with the process; its destruction reaches the shutdown again,
  // which has nothing left to do and posts no second quit.
  DestroyWindow(mainWindow());
  EXPECT_FALSE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

}  // namespace

namespace {

// The system's ANSI code page, which the program's 8-bit files keep (its own texts are
// UTF-8, as its manifest asks).
UINT systemCodePage() {
  DWORD codePage = 0;
  GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                 reinterpret_cast<LPWSTR>(&codePage), sizeof codePage / sizeof(wchar_t));
  return codePage;
}

// The passes under a Western and a Russian locale (RAVELIN_EXPECT_ACP=1252, 1251) run on
// a system of the code page they name; the Russian one shows the Russian texts.
TEST_F(GuiStartupTest, RussianLocaleShowsRussianTexts) {
  const char* expected = getenv("RAVELIN_EXPECT_ACP");
  if (expected && *expected) {
    ASSERT_EQ(systemCodePage(), static_cast<UINT>(atoi(expected)));
  }
  if (systemCodePage() != 1251) GTEST_SKIP() << "not a Russian system";
  image::DiskImage disk = image::demoImage(image::Series::RH200);
  ASSERT_EQ(start(&disk), 0);
  EXPECT_EQ(currentCatalogue(), CatalogueRussian);
  EXPECT_EQ(wideText(control(ControlCopy)), L"Копировать");
  EXPECT_EQ(wideText(control(ControlQuit)), L"Выход");
  EXPECT_NE(wideText(control(ControlCapacity)).find(L"Емкость"), std::wstring::npos)
      << text(control(ControlCapacity));
}

}  // namespace
