/*
 * Runs the program's real windows on the test's own thread and plays the user. A test queues
 * answers first and then starts an action; when that action opens a modal dialog, the test is
 * blocked in the dialog's message loop, and a thread timer ticking in that loop matches the dialog
 * against the front of the queue and acts on it. Popup menus are read and driven the same way by a
 * second timer, whose records the test waits for. Hooks note what happens to the progress dialog
 * and the main window, and the remaining helpers read controls, measure texts and fetch expected
 * bytes from the disk image.
 */
#include "tests/gui/gui_fixture.h"

#include <commdlg.h>
#include <dlgs.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "app/engine_reset.h"
#include "app/recovery_view.h"
#include "app/sample_play.h"
#include "app/startup.h"
#include "base/messages.h"
#include "base/progress.h"
#include "catalogue/directory_scan.h"
#include "catalogue/node_store.h"
#include "catalogue/recording_db.h"
#include "catalogue/selection.h"
#include "catalogue/tree_control.h"
#include "copy/copy_commands.h"
#include "copy/existing_files.h"
#include "copy/target_checks.h"
#include "disk/fat.h"
#include "disk/recorder_disk.h"
#include "gui/app.h"
#include "gui/program.h"
#include "gui/recovery_controls.h"
#include "platform/system.h"
#include "recover/recovery.h"
#include "tests/gui/progress_controls.h"
#include "tests/support/drives.h"
#include "tests/support/tree_dump.h"

// The timer callback gets no context of its own, so it finds the running test here. Null outside
// SetUp to TearDown, which makes a tick do nothing.
GuiTest* GuiTest::current_ = nullptr;

namespace {

// Dialogs in the order they were answered, so a test may index them by its script. One closed for
// want of an answer is not entered.
std::vector<DialogSeen> gSeen;
// Dialogs already acted on. The command is only posted, so the window can still be there at the
// next tick and must not use up another answer.
std::set<HWND> gHandled;
// Tick count at which a dialog was first found with no matching answer; UnansweredLimit is counted
// from it.
std::map<HWND, DWORD> gFirstSeen;
// An act may dispatch messages itself and so let the timer tick again inside the callback; the
// flag makes that inner tick return at once.
bool gInTimer = false;
// A modal dialog nobody scripted is closed after this long, and the test fails.
constexpr DWORD UnansweredLimit = 15000;

std::string className(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

BOOL CALLBACK collectDialog(HWND window, LPARAM list) {
  // Message boxes and the common dialogs have this class as well as the program's own dialogs, so
  // one test finds them all.
  if (IsWindowVisible(window) && className(window) == "#32770")
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

std::string programFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  return std::filesystem::path(path).parent_path().string();
}

// Run before and after each test, so that settings or saved searches of one test do not reach the
// next. A file that cannot be removed is passed over without failing the test.
void removeProgramFiles() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(programFolder(), error)) {
    std::string name = entry.path().filename().string();
    std::string extension = entry.path().extension().string();
    // The configuration, language files, traces and the searches saved beside the
    // configuration ("ravelin.conf.recovery-...").
    if (extension == ".conf" || extension == ".lng" ||
        name.find("_dump_for_oxbane") != std::string::npos ||
        name.find(".conf.recovery-") != std::string::npos)
      std::filesystem::remove(entry.path(), error);
  }
}

}  // namespace

// The records are emptied before the timer exists, so the first tick starts from a clean state.
// The timer belongs to the thread and not to a window, which is why it also ticks in the modal
// loops of dialogs.
void GuiTest::SetUp() {
  current_ = this;
  gSeen.clear();
  gHandled.clear();
  gFirstSeen.clear();
  removeProgramFiles();
  initSystem();
  resetEngine();
  timer_ = SetTimer(nullptr, 0, 20, onTimer);
}

// A test may call this itself to look at the state after the program's end; TearDown then calls it
// a second time, so ending the program must bear repetition.
void GuiTest::stop() {
  endProgramForTests();
  resetEngine();
}

// The timer is killed only after stop(), so a dialog that opens while the program ends can still
// be answered. The queue is checked after that for the same reason.
void GuiTest::TearDown() {
  stop();
  KillTimer(nullptr, timer_);
  EXPECT_TRUE(answers_.empty()) << answers_.size() << " scripted dialogs never opened";
  resetEngine();
  removeProgramFiles();
  current_ = nullptr;
}

// Drive 0 is a plain image of 8 << 20 = 8,388,608 bytes and drive 1 the recorder's; with a null
// recorder only drive 0 is attached. prepare runs after the Windows views are installed and before
// the program starts, the place to exchange a view. The result is startProgram's.
int GuiTest::start(const image::DiskImage* recorder, int showCommand,
                   const std::function<void()>& prepare) {
  int count = 1;
  EXPECT_EQ(image::savePlainImage(testDrivePath(0), 8u << 20), 0);
  if (recorder) {
    EXPECT_EQ(recorder->save(testDrivePath(1)), 0);
    count = 2;
  }
  attachTestDrives(count);
  installWindowsViews(GetModuleHandleA(nullptr), showCommand);
  if (prepare) prepare();
  return startProgram();
}

HWND GuiTest::mainWindow() {
  return app.mainWindow;
}

HWND GuiTest::control(int id) {
  return GetDlgItem(app.mainWindow, id);
}

// Asked with the wide message, so characters outside the ANSI code page survive until narrow()
// converts them. A failed query gives an empty string.
std::string GuiTest::itemText(HWND tree, HTREEITEM item) {
  wchar_t text[1300] = {};
  TVITEMW query = {};
  query.mask = TVIF_HANDLE | TVIF_TEXT;
  query.hItem = item;
  query.pszText = text;
  query.cchTextMax = 1300;
  if (!SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query))) return std::string();
  return narrow(text);
}

std::string GuiTest::text(HWND window) {
  return windowText(window);
}

std::wstring GuiTest::wideText(HWND window) {
  int length = GetWindowTextLengthW(window);
  std::wstring value(static_cast<size_t>(length) + 1, L'\0');
  GetWindowTextW(window, value.data(), length + 1);
  // The reported length may be larger than the text really is, so the string is cut at its first
  // terminator.
  value.resize(wcslen(value.c_str()));
  return value;
}

// Dispatches this thread's messages until done() holds, and returns whether it did. The time limit
// is looked at only between dispatches: a message that opens a modal dialog keeps control until
// that dialog closes, however long it takes.
bool GuiTest::pumpUntil(const std::function<bool()>& done, int milliseconds) {
  DWORD start = GetTickCount();
  while (!done()) {
    // The unsigned difference stays right when the tick count wraps. The condition gets one last
    // look, as the messages just dispatched may have fulfilled it.
    if (GetTickCount() - start > static_cast<DWORD>(milliseconds)) return done();
    // Wakes on any message, or after 10 ms at the latest, so a condition that no message announces
    // is still noticed.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  return true;
}

// The click is sent, so this returns only when the command is done. If the command opens a modal
// dialog, its answer must be queued beforehand.
void GuiTest::click(HWND button) {
  ASSERT_NE(button, nullptr);
  SendMessageA(button, BM_CLICK, 0, 0);
}

HTREEITEM GuiTest::treeItem(const std::string& nodeName) {
  TreeItem found = findItem(nodeName);
  EXPECT_NE(found, NoItem) << nodeName;
  return reinterpret_cast<HTREEITEM>(found);
}

void GuiTest::doubleClick(HTREEITEM item, bool shift) {
  HWND tree = treeWindow();
  // Scrolls and opens parents as needed; an item that is not visible has no rectangle to ask for
  // below.
  TreeView_EnsureVisible(tree, item);
  TreeView_SelectItem(tree, item);
  RECT rect = {};
  // TVM_GETITEMRECT takes the item in the rectangle it fills.
  memcpy(&rect, &item, sizeof item);
  // TRUE asks for the rectangle of the text alone, so the middle of it lies on the label and not
  // on the indent or the expand button.
  SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect));
  doubleClickAt({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}, shift);
}

void GuiTest::doubleClickAt(POINT point, bool shift) {
  HWND tree = treeWindow();
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  // The shift flag in the message is not enough for code that asks for the key's state, so the
  // thread's keyboard state is set too.
  keys[VK_SHIFT] = shift ? 0x80 : 0;
  SetKeyboardState(keys);
  // As from the mouse: through the message queue, with the pointer at the point, so
  // that the message's position is where the click happened.
  POINT screen = point;
  ClientToScreen(tree, &screen);
  SetCursorPos(screen.x, screen.y);
  PostMessageA(tree, WM_LBUTTONDBLCLK, shift ? MK_LBUTTON | MK_SHIFT : MK_LBUTTON,
               MAKELPARAM(point.x, point.y));
  MSG message;
  // The double click is handled here, while Shift still counts as held; releasing the key before
  // this loop would lose it.
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
}

// Posted, not sent: a timer callback returns to the dialog's own loop before the dialog reacts,
// and an action on another thread, such as one at a cluster read, does not wait for the window.
void GuiTest::postCommand(HWND dialog, int id) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

namespace {

// Whether the control's text fits its client area, measured in the control's font:
// static texts may wrap into their height, other controls keep one line beside their
// box or inside their frame, and a group box's caption keeps its ink within the
// text's own width.
int gNeed = 0;
// With gNeed, the figures of the text textFits measured last, for collectCut's message. A negative
// gNeed is the height needed, when the height is what overflows.
int gRoom = 0;

// How far the text's ink reaches from where the text starts, drawn in the font: a
// letter may reach past the text's width.
int inkWidth(HDC dc, HGDIOBJ font, const std::string& value) {
  SIZE size = {};
  std::wstring wide = widen(value);
  GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
  // Room on both sides of the text, so that ink reaching past its measured width still falls
  // inside the bitmap.
  const int margin = 16;
  int width = size.cx + 2 * margin;
  int height = size.cy + 4;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height stores the rows from the top down, and 32 bits a pixel leave no padding
  // between them, so pixels[y * width + x] is the pixel at x, y.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!memory || !bitmap) {
    if (bitmap) DeleteObject(bitmap);
    if (memory) DeleteDC(memory);
    // With nothing drawn the ink counts as zero wide, which textFits takes as not cut.
    return 0;
  }
  HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
  HGDIOBJ oldFont = font ? SelectObject(memory, font) : nullptr;
  PatBlt(memory, 0, 0, width, height, WHITENESS);
  SetTextColor(memory, RGB(0, 0, 0));
  SetBkMode(memory, TRANSPARENT);
  TextOutW(memory, margin, 0, wide.c_str(), static_cast<int>(wide.size()));
  // GDI may hold drawing calls back in a batch; they must be carried out before the bitmap's
  // memory is read directly.
  GdiFlush();
  int right = 0;
  const auto* pixels = static_cast<const uint32_t*>(bits);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint32_t pixel = pixels[y * width + x];
      int sum = static_cast<int>((pixel & 0xFF) + ((pixel >> 8) & 0xFF) + ((pixel >> 16) & 0xFF));
      // The sum runs from 0 for black to 765 for white, so the faint edges of smoothed letters do
      // not count. Ink at x = 55 gives 55 - 16 + 1 = 40, which is too wide for a text measured at
      // 38.
      if (sum < 500 && x - margin + 1 > right) right = x - margin + 1;
    }
  }
  if (oldFont) SelectObject(memory, oldFont);
  // The bitmap has to leave the device context before it can be deleted.
  SelectObject(memory, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
  return right;
}

// Tells whether the user can read the whole text; an empty one fits. The measuring depends on the
// kind of control, and the figures are left in gNeed and gRoom.
bool textFits(HWND control) {
  std::string value = windowText(control);
  if (value.empty()) return true;
  std::wstring wide = widen(value);
  std::string kind = className(control);
  LONG style = GetWindowLongA(control, GWL_STYLE);
  RECT client;
  GetClientRect(control, &client);
  HDC dc = GetDC(control);
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(control, WM_GETFONT, 0, 0));
  // A fresh device context has the system font, which would give other widths than the font the
  // control draws with.
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  // The client width goes in as the line to wrap at. A single word longer than the line widens the
  // rectangle, so need.right beyond client.right also reveals a word that cannot be wrapped.
  RECT need = {0, 0, client.right, 0};
  bool fits;
  if (kind == "Static") {
    if ((style & SS_TYPEMASK) == SS_ICON || (style & SS_TYPEMASK) == SS_ETCHEDFRAME) {
      fits = true;
    } else {
      DrawTextW(dc, wide.c_str(), -1, &need, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
      fits = need.right <= client.right && need.bottom <= client.bottom;
      gNeed = static_cast<int>(need.right);
      gRoom = static_cast<int>(client.right);
      if (need.bottom > client.bottom) gNeed = -static_cast<int>(need.bottom);
    }
  } else {
    SIZE size = {};
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    LONG type = style & BS_TYPEMASK;
    int room = client.right;
    // The box takes its width and a gap of 4 from the line: with a client width of 120 and a check
    // mark width of 15, 120 - 19 = 101 pixels remain for the text.
    if (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX || type == BS_AUTORADIOBUTTON ||
        type == BS_RADIOBUTTON)
      room -= GetSystemMetrics(SM_CXMENUCHECK) + 4;
    else if (type == BS_GROUPBOX)
      room -= 16;
    else
      room -= 4;
    fits = size.cx <= room;
    gNeed = size.cx;
    gRoom = room;
    if (type == BS_GROUPBOX) {
      // The caption is drawn clipped to the text's width: a letter whose ink reaches
      // past it is cut.
      int ink = inkWidth(dc, font, value);
      if (ink > size.cx) {
        fits = false;
        gNeed = ink;
        gRoom = size.cx;
      }
    }
  }
  if (old) SelectObject(dc, old);
  ReleaseDC(control, dc);
  return fits;
}

// Hidden children are passed over. An entry reads like "203: Some text (130 in 101)", the id, the
// text, the pixels needed and the pixels there. TRUE keeps the enumeration going, so one run
// reports all cut texts.
BOOL CALLBACK collectCut(HWND child, LPARAM out) {
  if (IsWindowVisible(child) && !textFits(child)) {
    reinterpret_cast<std::vector<std::string>*>(out)->push_back(
        std::to_string(GetDlgCtrlID(child)) + ": " + windowText(child) + " (" +
        std::to_string(gNeed) + " in " + std::to_string(gRoom) + ")");
  }
  return TRUE;
}

}  // namespace

std::vector<std::string> GuiTest::cutTexts(HWND window) {
  std::vector<std::string> cut;
  EnumChildWindows(window, collectCut, reinterpret_cast<LPARAM>(&cut));
  return cut;
}

// True only if the whole rectangle lies in the work area of one monitor. One that touches no
// monitor, as with a minimised window, one partly under the taskbar, one spread over two monitors
// and an empty one all fail.
bool GuiTest::onScreen(const RECT& rect) {
  HMONITOR monitor = MonitorFromRect(&rect, MONITOR_DEFAULTTONULL);
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  if (!monitor || !GetMonitorInfoA(monitor, &info)) return false;
  const RECT& work = info.rcWork;
  return rect.left >= work.left && rect.top >= work.top && rect.right <= work.right &&
         rect.bottom <= work.bottom && rect.right > rect.left && rect.bottom > rect.top;
}

// The normal position in the placement stays valid while the window is minimised, when
// GetWindowRect would give a place off the screen.
RECT GuiTest::restoredMainRect() {
  WINDOWPLACEMENT placement = {};
  placement.length = sizeof placement;
  GetWindowPlacement(mainWindow(), &placement);
  // The placement is in the work area's coordinates.
  RECT rect = placement.rcNormalPosition;
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  GetMonitorInfoA(MonitorFromRect(&rect, MONITOR_DEFAULTTOPRIMARY), &info);
  // Turns work area coordinates into screen ones: with a taskbar 40 pixels high at the top, a
  // placement top of 100 becomes 140.
  OffsetRect(&rect, info.rcWork.left - info.rcMonitor.left, info.rcWork.top - info.rcMonitor.top);
  return rect;
}

// Recognised by the control that holds the box's text, the same one onTimer reads to record it.
bool GuiTest::isMessageBox(HWND dialog) {
  return GetDlgItem(dialog, 0xFFFF) != nullptr;
}

// Answers are used strictly in the order queued, and only the front one is tried. If an expected
// dialog does not open, its answer holds back those behind it, and the dialogs they were meant for
// run into the time limit.
void GuiTest::answer(Match match, Act act) {
  answers_.push_back({std::move(match), std::move(act)});
}

void GuiTest::answerBox(int button) {
  answer(isMessageBox, [button](HWND box) { postCommand(box, button); });
}

namespace {

// What answerLater needs, since a timer callback carries no data. There is one set, so one delayed
// answer can be pending at a time.
HWND gLaterBox = nullptr;
int gLaterButton = 0;
int* gLaterOthers = nullptr;

// Counts a box that opened beside the awaited one and closes it, with No where it has that button,
// so that it cannot keep the program waiting.
BOOL CALLBACK answerOtherBox(HWND window, LPARAM) {
  if (window != gLaterBox && IsWindowVisible(window) && GuiTest::isMessageBox(window)) {
    ++*gLaterOthers;
    GuiTest::postCommand(window, GetDlgItem(window, IDNO) ? IDNO : IDOK);
  }
  return TRUE;
}

VOID CALLBACK answerLater(HWND, UINT, UINT_PTR timer, DWORD) {
  // Timers repeat; killing it on the first tick makes this one fire once.
  KillTimer(nullptr, timer);
  EnumThreadWindows(GetCurrentThreadId(), answerOtherBox, 0);
  GuiTest::postCommand(gLaterBox, gLaterButton);
}

}  // namespace

// Runs press while the box is open, and 300 ms later counts the other message boxes into *others
// before pressing button in the first. A count of 0 shows that the press stacked no second box.
// others must stay valid until then.
void GuiTest::answerBoxAfter(Act press, int button, int* others) {
  *others = 0;
  answer(isMessageBox, [press, button, others](HWND box) {
    gLaterBox = box;
    gLaterButton = button;
    gLaterOthers = others;
    press(box);
    // Later than the press, which the box's own loop handles first.
    SetTimer(nullptr, 0, 300, answerLater);
  });
}

void GuiTest::answerSave(const std::string& path, Act act) {
  answer(
      [](HWND dialog) {
        // The file name field is a combo box in one form of the save dialog and a plain edit field
        // in another; either one identifies it.
        return GetDlgItem(dialog, cmb13) != nullptr || GetDlgItem(dialog, edt1) != nullptr;
      },
      [path, act](HWND dialog) {
        // Runs before the name is replaced, so it can still read the name and folder the program
        // proposed.
        if (act) act(dialog);
        HWND name = GetDlgItem(dialog, cmb13);
        if (!name) name = GetDlgItem(dialog, edt1);
        setText(name, path.c_str());
        postCommand(dialog, IDOK);
      });
}

namespace {

BOOL CALLBACK findTreeChild(HWND child, LPARAM out) {
  if (className(child) != WC_TREEVIEWA) return TRUE;
  *reinterpret_cast<HWND*>(out) = child;
  return FALSE;
}

std::wstring itemText(HWND tree, HTREEITEM item) {
  wchar_t text[260] = {};
  TVITEMW query = {};
  query.mask = TVIF_HANDLE | TVIF_TEXT;
  query.hItem = item;
  query.pszText = text;
  query.cchTextMax = 260;
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
  return text;
}

// The child of item whose text satisfies the test, the children filled first.
template <typename Test>
HTREEITEM childWhere(HWND tree, HTREEITEM item, Test test) {
  // The browse dialog fills a folder's children only when it is opened, so without this there
  // might be none to look through.
  TreeView_Expand(tree, item, TVE_EXPAND);
  for (HTREEITEM child = TreeView_GetChild(tree, item); child;
       child = TreeView_GetNextSibling(tree, child)) {
    if (test(itemText(tree, child))) return child;
  }
  return nullptr;
}

// The browse dialog's own tree, walked as a user opens it: the drive, then every
// folder of the path.
HTREEITEM browseItem(HWND tree, const std::string& path) {
  std::wstring wide(path.begin(), path.end());
  // For "C:\Temp\x" this is "(C:)", looked for inside a label because the volume's name stands
  // before it.
  std::wstring drive = L"(" + wide.substr(0, 2) + L")";
  HTREEITEM desktop = TreeView_GetRoot(tree);
  HTREEITEM item = nullptr;
  TreeView_Expand(tree, desktop, TVE_EXPAND);
  // The drives lie one level below the desktop's children, so each of those is opened in turn
  // until one holds the drive.
  for (HTREEITEM place = TreeView_GetChild(tree, desktop); place && !item;
       place = TreeView_GetNextSibling(tree, place)) {
    item = childWhere(tree, place, [&](const std::wstring& text) {
      return text.find(drive) != std::wstring::npos;
    });
  }
  // Skips the "C:\". For "C:\Temp\x" the first name runs from 3 to the backslash at 7, the next
  // starts at 8 and ends the path. A name that is not found makes item null, which ends the loop
  // and is the result.
  size_t from = 3;
  while (item && from < wide.size()) {
    size_t end = wide.find(L'\\', from);
    std::wstring name =
        wide.substr(from, end == std::wstring::npos ? std::wstring::npos : end - from);
    // Compared without regard to case, as Windows treats folder names; the tree may show another
    // spelling than the path.
    item = childWhere(tree, item, [&](const std::wstring& text) {
      return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, text.c_str(), -1, name.c_str(),
                            -1) == CSTR_EQUAL;
    });
    from = end == std::wstring::npos ? wide.size() : end + 1;
  }
  return item;
}

}  // namespace

// An empty folder stands for a user who cancels. The dialog is recognised by its tree view, as it
// has no id of the program's own.
void GuiTest::answerBrowse(const std::string& folder) {
  answer(
      [](HWND dialog) {
        HWND tree = nullptr;
        EnumChildWindows(dialog, findTreeChild, reinterpret_cast<LPARAM>(&tree));
        return tree != nullptr && !isMessageBox(dialog);
      },
      [folder](HWND dialog) {
        if (folder.empty()) {
          postCommand(dialog, IDCANCEL);
          return;
        }
        HWND tree = nullptr;
        EnumChildWindows(dialog, findTreeChild, reinterpret_cast<LPARAM>(&tree));
        HTREEITEM item = browseItem(tree, folder);
        EXPECT_NE(item, nullptr) << "no folder " << folder << " in the browse dialog";
        // The dialog is cancelled after the failure is noted, otherwise the test would stay
        // blocked in its modal loop.
        if (!item) {
          postCommand(dialog, IDCANCEL);
          return;
        }
        TreeView_SelectItem(tree, item);
        postCommand(dialog, IDOK);
      });
}

// id only serves to recognise the dialog, button is what gets pressed. act runs first, while the
// controls can still be read.
void GuiTest::answerDialogWith(int id, int button, Act act) {
  answer([id](HWND dialog) { return hasControl(dialog, id) && !isMessageBox(dialog); },
         [button, act](HWND dialog) {
           if (act) act(dialog);
           postCommand(dialog, button);
         });
}

// Lets the next queued answer match a window that stays open after an earlier one; its waiting
// time starts afresh as well.
void GuiTest::answerAgain(HWND dialog) {
  gHandled.erase(dialog);
  gFirstSeen.erase(dialog);
}

std::vector<DialogSeen>& GuiTest::seen() {
  return gSeen;
}

// The texts of message boxes only: onTimer records an empty text for other dialogs.
std::vector<std::string> GuiTest::boxTexts() {
  std::vector<std::string> texts;
  for (const DialogSeen& dialog : gSeen) {
    if (!dialog.text.empty()) texts.push_back(dialog.text);
  }
  return texts;
}

// Handles at most one scripted answer a tick. Only windows of this thread are looked at, and a
// dialog is left alone until it is the one that waits for the user.
VOID CALLBACK GuiTest::onTimer(HWND, UINT, UINT_PTR, DWORD) {
  GuiTest* test = current_;
  if (!test || gInTimer) return;
  gInTimer = true;
  std::vector<HWND> dialogs;
  EnumThreadWindows(GetCurrentThreadId(), collectDialog, reinterpret_cast<LPARAM>(&dialogs));
  for (HWND dialog : dialogs) {
    // A disabled dialog has a modal one of its own above it; it is looked at again when that one
    // has closed.
    if (gHandled.count(dialog) || !IsWindowEnabled(dialog)) continue;
    // Modeless windows (the please-wait dialog) leave the main window enabled; a modal
    // dialog disables its owner. The progress dialog disables it too, and is never one
    // to answer (it has the bars).
    if (GetDlgItem(dialog, 300) || GetDlgItem(dialog, 302)) continue;
    HWND owner = GetWindow(dialog, GW_OWNER);
    if (owner && IsWindowEnabled(owner)) continue;
    if (!test->answers_.empty() && test->answers_.front().match(dialog)) {
      // Taken off the queue before the act runs, because the act may itself change the queue or
      // let other messages through.
      Answer next = std::move(test->answers_.front());
      test->answers_.pop_front();
      gHandled.insert(dialog);
      // Recorded before the act, which may change or close the dialog.
      DialogSeen record{text(dialog), isMessageBox(dialog) ? text(GetDlgItem(dialog, 0xFFFF)) : "",
                        owner};
      gSeen.push_back(record);
      next.act(dialog);
      // After an act the collected list may name windows that are gone, so the rest waits for the
      // next tick.
      break;
    }
    DWORD now = GetTickCount();
    auto first = gFirstSeen.emplace(dialog, now).first;
    if (now - first->second > UnansweredLimit) {
      gHandled.insert(dialog);
      ADD_FAILURE() << "unanswered dialog \"" << text(dialog)
                    << "\": " << (isMessageBox(dialog) ? text(GetDlgItem(dialog, 0xFFFF)) : "");
      // A question with a No button gets No and anything else Cancel, to release the modal loop
      // the test is blocked in; the test goes on and is reported as failed.
      postCommand(dialog, isMessageBox(dialog) && GetDlgItem(dialog, IDNO) ? IDNO : IDCANCEL);
      if (isMessageBox(dialog) && !GetDlgItem(dialog, IDCANCEL)) postCommand(dialog, IDOK);
    }
  }
  gInTimer = false;
}

// Named after the running test, as in "GuiCopyTest.AbortAnsweredNoGoesOn", so tests do not share a
// folder.
std::string GuiTest::folder() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return makeTestFolder(std::string(info->test_suite_name()) + "." + info->name());
}

std::string GuiTest::besideProgram(const std::string& name) {
  return programFolder() + "\\" + name;
}

// Read in binary, so line ends stay as they are. A file that cannot be opened gives an empty
// string.
std::string GuiTest::bytesOf(const std::string& path) {
  std::ifstream file(std::filesystem::path(widen(path)), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// The expected content, read from the image file and not through the program's copying code. The
// chain is followed through the FAT held in memory until enough bytes are there: a file of two and
// a half clusters reads three and is cut to its size, and an empty one reads none.
std::string GuiTest::bytesOnDisk(const NodeInfo& info) {
  std::ifstream image(testDrivePath(1), std::ios::binary);
  std::string bytes;
  uint32_t cluster = info.firstCluster;
  while (bytes.size() < info.size) {
    std::string block(LargeClusterSize, '\0');
    image.seekg(static_cast<std::streamoff>(fs1ClusterSector(cluster)) * SectorSize);
    image.read(block.data(), LargeClusterSize);
    bytes += block;
    cluster = fatEntry(recorderDisk.fat1, cluster);
  }
  bytes.resize(info.size);
  return bytes;
}

// The trace is inset by 8 pixels on every side: over a tree at left 10 and 300 wide it starts at
// 18 and is 284 wide.
void GuiTest::expectTraceOverTree(HWND trace) {
  RECT treeRect, traceRect;
  GetWindowRect(treeWindow(), &treeRect);
  GetWindowRect(trace, &traceRect);
  EXPECT_EQ(traceRect.left, treeRect.left + 8);
  EXPECT_EQ(traceRect.top, treeRect.top + 8);
  EXPECT_EQ(traceRect.right - traceRect.left, treeRect.right - treeRect.left - 16);
  EXPECT_EQ(traceRect.bottom - traceRect.top, treeRect.bottom - treeRect.top - 16);
}

// One entry for each popup menu watchMenu has read; a growing count is also how menuDone notices
// that a menu was open.
std::vector<MenuSeen> gMenus;
// Keys for the next menu only: watchMenu takes them and empties the list. If empty, the menu is
// closed with Escape.
std::vector<WPARAM> gKeys;
// The owner of each copy progress dialog, and whether it was enabled, at the moment the dialog was
// destroyed.
std::vector<ProgressEnd> gProgressEnds;
int gMainEnabledUnderRecovery = 0;
// While null, or no longer a window, watchEnable leaves the main window alone.
HWND gRecoveryOpen = nullptr;
std::vector<std::string> gShellOpened;

namespace {

BOOL CALLBACK findPopup(HWND window, LPARAM out) {
  char name[16] = {};
  GetClassNameA(window, name, sizeof name);
  if (strcmp(name, "#32768") != 0 || !IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND*>(out) = window;
  return FALSE;
}

}  // namespace

HWND popupMenu() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), findPopup, reinterpret_cast<LPARAM>(&found));
  return found;
}

namespace {

// Separators are left out, so the positions count real items only. The three lists stay in step,
// one entry each for every item.
MenuSeen readMenu(HMENU menu) {
  MenuSeen seen;
  int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    if (state & MF_SEPARATOR) continue;
    wchar_t text[256] = {};
    GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
    seen.texts.push_back(narrow(text));
    seen.greyed.push_back((state & MF_GRAYED) != 0);
    seen.ticked.push_back((state & MF_CHECKED) != 0);
  }
  return seen;
}

// From a timer inside the menu's own loop: reads the open menu once, then presses the
// keys given (or Escape) in it.
HWND gPopupRead = nullptr;
VOID CALLBACK watchMenu(HWND, UINT, UINT_PTR, DWORD) {
  HWND popup = popupMenu();
  // The timer goes on ticking while the menu is open; remembering the window keeps it from being
  // read again.
  if (!popup || popup == gPopupRead) return;
  gPopupRead = popup;
  auto menu = reinterpret_cast<HMENU>(SendMessageA(popup, MN_GETHMENU, 0, 0));
  gMenus.push_back(readMenu(menu));
  GetWindowRect(popup, &gMenus.back().place);
  // Copied before the list is emptied, so that a menu opened later does not get the same keys.
  std::vector<WPARAM> keys = gKeys.empty() ? std::vector<WPARAM>{VK_ESCAPE} : gKeys;
  gKeys.clear();
  for (WPARAM key : keys) {
    // Posted to the menu's window, so the menu's own loop takes them up once this callback has
    // returned.
    PostMessageA(popup, WM_KEYDOWN, key, 0);
    PostMessageA(popup, WM_KEYUP, key, 0xC0000000);
  }
}

// The menu with the commands' items only (the system menu has its own before them).
MenuSeen commandItems(const MenuSeen& menu) {
  MenuSeen items;
  // The commands are the last items of the menu: of 11 items and 6 commands, those from index 5 on
  // are kept. The menu must hold at least as many items as there are commands.
  size_t first = menu.texts.size() - std::size(MenuCommands);
  items.texts.assign(menu.texts.begin() + static_cast<ptrdiff_t>(first), menu.texts.end());
  items.greyed.assign(menu.greyed.begin() + static_cast<ptrdiff_t>(first), menu.greyed.end());
  items.ticked.assign(menu.ticked.begin() + static_cast<ptrdiff_t>(first), menu.ticked.end());
  return items;
}

HHOOK gWindowHook = nullptr;

LRESULT CALLBACK watchProgress(int code, WPARAM wParam, LPARAM lParam) {
  // This hook runs before the window is gone, so its owner and the owner's state can still be
  // asked.
  if (code == HCBT_DESTROYWND) {
    auto window = reinterpret_cast<HWND>(wParam);
    if (isCopyProgress(window)) {
      HWND owner = GetWindow(window, GW_OWNER);
      gProgressEnds.push_back({owner, owner && IsWindowEnabled(owner)});
    }
  }
  return CallNextHookEx(gWindowHook, code, wParam, lParam);
}

HHOOK gEnableHook = nullptr;

LRESULT CALLBACK watchEnable(int code, WPARAM wParam, LPARAM lParam) {
  const auto* sent = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
  // The hook runs after the window has handled the message, and a nonzero wParam means it was
  // enabled.
  if (code == HC_ACTION && sent->message == WM_ENABLE && sent->wParam && gRecoveryOpen &&
      IsWindow(gRecoveryOpen) && sent->hwnd == app.mainWindow) {
    ++gMainEnabledUnderRecovery;
    // Disabled again at once, so the test can go on after the count. The WM_ENABLE this causes has
    // a zero wParam, so the condition above does not hold for it and the hook does not repeat
    // itself.
    EnableWindow(app.mainWindow, FALSE);
  }
  return CallNextHookEx(gEnableHook, code, wParam, lParam);
}

// Stands in for opening a path in the shell: the path is noted, no other program starts, and 0 is
// returned.
int recordShellOpen(const char* path) {
  gShellOpened.push_back(path);
  return 0;
}
}  // namespace

const ShellOpenView gShellView = {recordShellOpen};

void GuiMenuTest::SetUp() {
  GuiTest::SetUp();
  gMenus.clear();
  gKeys.clear();
  gPopupRead = nullptr;
  // Runs beside the timer for dialogs, which does not see menus because they have another window
  // class.
  menuTimer_ = SetTimer(nullptr, 0, 30, watchMenu);
  target_ = folder();
}

void GuiMenuTest::TearDown() {
  KillTimer(nullptr, menuTimer_);
  GuiTest::TearDown();
}

void GuiMenuTest::startDemo() {
  disk_ = image::demoImage(image::Series::Other);
  ASSERT_EQ(start(&disk_), 0);
}

void GuiMenuTest::select(const std::string& name) {
  TreeView_SelectItem(treeWindow(), treeItem(name));
}

const CatalogueNode& GuiMenuTest::node(const std::string& name) {
  return nodeStore.nodes[nodeOfItem(findItem(name))];
}

// Waits until a menu beyond the first `before` has been read and none is open any more. The caller
// must take that count before posting the input that opens the menu.
bool GuiMenuTest::menuDone(size_t before) {
  return pumpUntil([before] { return gMenus.size() > before && !popupMenu(); });
}

// Opens the tree's menu with the menu key, or with Shift+F10 if menuKey is false, and returns
// whether it was read and has closed again.
bool GuiMenuTest::menuByKey(bool menuKey) {
  size_t before = gMenus.size();
  HWND tree = treeWindow();
  SetFocus(tree);
  // The pointer left by an earlier click must not rest on the menu that opens: an item
  // under it starts highlighted, and the keys would count from there.
  SetCursorPos(0, 0);
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_SHIFT] = menuKey ? 0 : 0x80;
  SetKeyboardState(keys);
  if (menuKey) {
    PostMessageA(tree, WM_KEYDOWN, VK_APPS, 0x015D0001);
    PostMessageA(tree, WM_KEYUP, VK_APPS, 0xC15D0001);
  } else {
    PostMessageA(tree, WM_SYSKEYDOWN, VK_F10, 0x00440001);
    PostMessageA(tree, WM_SYSKEYUP, VK_F10, 0xC0440001);
  }
  bool done = menuDone(before);
  // Released only now: the posted keys are handled while menuDone pumps, and Shift must count as
  // held until then.
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
  return done;
}

bool GuiMenuTest::menuByClick(HTREEITEM item) {
  size_t before = gMenus.size();
  HWND tree = treeWindow();
  TreeView_EnsureVisible(tree, item);
  RECT rect = {};
  memcpy(&rect, &item, sizeof item);
  SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect));
  POINT point = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  POINT screen = point;
  ClientToScreen(tree, &screen);
  SetCursorPos(screen.x, screen.y);
  // Press and release are both queued before anything is dispatched, because the tree waits for
  // the release while it handles the press.
  PostMessageA(tree, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(point.x, point.y));
  PostMessageA(tree, WM_RBUTTONUP, 0, MAKELPARAM(point.x, point.y));
  return menuDone(before);
}

// Sends the message that precedes the opening of the menu, so the window brings its greyed and
// ticked items up to date, and then reads the menu without opening it.
MenuSeen GuiMenuTest::systemMenu() {
  HMENU menu = GetSystemMenu(mainWindow(), FALSE);
  SendMessageA(mainWindow(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, TRUE));
  return commandItems(readMenu(menu));
}

void GuiMenuTest::systemCommand(int id) {
  PostMessageA(mainWindow(), WM_SYSCOMMAND, static_cast<WPARAM>(id), 0);
  // The condition never holds, so this simply dispatches messages for 200 ms to let the posted
  // command run.
  pumpUntil([] { return false; }, 200);
}

void GuiRecoveryTest::SetUp() {
  GuiMenuTest::SetUp();
  gProgressEnds.clear();
  gShellOpened.clear();
  gWindowHook = SetWindowsHookExA(WH_CBT, watchProgress, nullptr, GetCurrentThreadId());
  gMainEnabledUnderRecovery = 0;
  gRecoveryOpen = nullptr;
  gEnableHook = SetWindowsHookExA(WH_CALLWNDPROCRET, watchEnable, nullptr, GetCurrentThreadId());
}

void GuiRecoveryTest::TearDown() {
  // Removed before the base class ends the program, so that enabling the main window during
  // shutdown is neither counted nor undone.
  UnhookWindowsHookEx(gEnableHook);
  gRecoveryOpen = nullptr;
  UnhookWindowsHookEx(gWindowHook);
  GuiMenuTest::TearDown();
}

void GuiRecoveryTest::startRecovery() {
  disk_ = image::recoveryImage(image::packStreams(), &layout_);
  // The recording view goes in through prepare, after start has installed the Windows views and
  // before the program runs.
  ASSERT_EQ(start(&disk_, SW_SHOWNORMAL, [] { setShellOpenView(&gShellView); }), 0);
}

// Usable as the match of an answer: while the window or its copy button is disabled it does not
// match, so the answer waits until both are ready.
bool GuiRecoveryTest::isRecoveryWindow(HWND dialog) {
  return hasControl(dialog, RecoveryListView) && IsWindowEnabled(dialog) &&
         IsWindowEnabled(GetDlgItem(dialog, RecoveryCopy));
}

std::string GuiRecoveryTest::cell(HWND list, int row, int column) {
  wchar_t text[512] = {};
  LVITEMW item = {};
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = 512;
  SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  return narrow(text);
}

std::string GuiRecoveryTest::heading(HWND list, int column) {
  wchar_t text[256] = {};
  LVCOLUMNW query = {};
  query.mask = LVCF_TEXT;
  query.pszText = text;
  query.cchTextMax = 256;
  SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&query));
  return narrow(text);
}

// The widest of the heading and all cells decides: with a heading of 60 and cells of 85 and 72
// pixels, a column of 85 fits and one of 84 does not.
bool GuiRecoveryTest::columnFits(HWND list, int column) {
  int width = ListView_GetColumnWidth(list, column);
  int need = static_cast<int>(
      SendMessageW(list, LVM_GETSTRINGWIDTHW, 0,
                   reinterpret_cast<LPARAM>(widen(heading(list, column)).c_str())));
  for (int row = 0; row < ListView_GetItemCount(list); ++row) {
    int cellWidth = static_cast<int>(
        SendMessageW(list, LVM_GETSTRINGWIDTHW, 0,
                     reinterpret_cast<LPARAM>(widen(cell(list, row, column)).c_str())));
    need = std::max(need, cellWidth);
  }
  return width >= need;
}

// Compares the first column and returns the first row that matches, or -1 if none does.
int GuiRecoveryTest::rowOf(HWND list, const std::string& name) {
  for (int row = 0; row < ListView_GetItemCount(list); ++row) {
    if (cell(list, row, 0) == name) return row;
  }
  return -1;
}

// Read from the row's own data, so it identifies the item whatever place sorting has given the
// row.
size_t GuiRecoveryTest::itemOf(HWND list, int row) {
  LVITEMW query = {};
  query.mask = LVIF_PARAM;
  query.iItem = row;
  SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
  return static_cast<size_t>(query.lParam);
}

std::vector<std::string> GuiRecoveryTest::names(HWND list) {
  std::vector<std::string> all;
  for (int row = 0; row < ListView_GetItemCount(list); ++row)
    all.push_back(cell(list, row, RecoveryColumnName));
  return all;
}

// The order expected from names(), taken from the engine's sorting and not from the window. There
// must be a kept recovery list, as the pointer is used unchecked.
std::vector<std::string> GuiRecoveryTest::engineOrder(int column, bool descending) {
  std::vector<std::string> all;
  const RecoveryList& list = *keptRecoveries();
  for (size_t index : sortedRecoveries(list, column, descending))
    all.push_back(recoveredName(list.items[index]));
  return all;
}

std::vector<size_t> GuiRecoveryTest::ticked(HWND list) {
  std::vector<size_t> items;
  for (int row = 0; row < ListView_GetItemCount(list); ++row) {
    if (ListView_GetCheckState(list, row)) items.push_back(itemOf(list, row));
  }
  // Put in number order, so the result does not depend on how the list is sorted at the moment.
  std::sort(items.begin(), items.end());
  return items;
}

int GuiRecoveryTest::headingFormat(HWND list, int column) {
  HDITEMW item = {};
  item.mask = HDI_FORMAT;
  SendMessageW(ListView_GetHeader(list), HDM_GETITEMW, static_cast<WPARAM>(column),
               reinterpret_cast<LPARAM>(&item));
  return item.fmt;
}

// Clicks the middle of the heading, away from the dividers that resize columns. The messages are
// only posted, so the click takes effect when the caller next pumps.
void GuiRecoveryTest::clickHeading(HWND list, int column) {
  HWND header = ListView_GetHeader(list);
  RECT rect = {};
  Header_GetItemRect(header, column, &rect);
  LPARAM at = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  PostMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(header, WM_LBUTTONUP, 0, at);
}

void GuiRecoveryTest::key(HWND list, WPARAM code, bool control) {
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_CONTROL] = control ? 0x80 : 0;
  SetKeyboardState(keys);
  SendMessageA(list, WM_KEYDOWN, code, 1);
  // A sent key does not pass through TranslateMessage, which would otherwise make the character
  // message for the space bar.
  if (code == VK_SPACE) SendMessageA(list, WM_CHAR, ' ', 1);
  SendMessageA(list, WM_KEYUP, code, 0xC0000001);
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
}

// The keys are set before the menu can open, since watchMenu presses them as soon as it sees it;
// with none given it presses Escape.
bool GuiRecoveryTest::listMenu(HWND list, std::vector<WPARAM> keys) {
  size_t before = gMenus.size();
  gKeys = std::move(keys);
  PostMessageA(list, WM_KEYDOWN, VK_APPS, 0x015D0001);
  return menuDone(before);
}

std::string GuiRecoveryTest::tickedLine(HWND window) {
  return text(GetDlgItem(window, RecoveryTickedLabel));
}

// The answers for the recovery window must be queued beforehand: the command is posted and
// messages are pumped until the queue is empty, and with an empty queue this returns before the
// command is handled.
void GuiRecoveryTest::openRecovery() {
  PostMessageA(mainWindow(), WM_COMMAND, CommandRecover, 0);
  pumpUntil([this] { return allAnswered(); }, 30000);
  EXPECT_TRUE(allAnswered());
}
