// The base of the Windows program's tests: the real program started in this process,
// with test images as its physical drives, its windows driven by their own messages,
// and a timer that answers modal dialogs as the test scripts them. On it, the bases of
// the menus' tests (every menu that opens read) and of the recovery window's.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/menu_commands.h"
#include "base/shell_open.h"
#include "platform/utf16_win32.h"
#include "tests/support/image_builder.h"
#include "tests/support/image_recovery.h"

// A dialog the answerer met: its caption, for a message box its text, and its owner.
struct DialogSeen {
  std::string caption;
  std::string text;
  HWND owner = nullptr;  // the window that owns it
};

struct NodeInfo;

class GuiTest : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  // Drive 0 is a plain disk, drive 1 the recorder disk when given. Starts the program
  // up to its message loop, its window shown as showCommand says; startProgram's result.
  // prepare, when given, runs once the windows' views are installed, before the start.
  int start(const image::DiskImage* recorder, int showCommand = SW_SHOWNORMAL,
            const std::function<void()>& prepare = nullptr);
  // Ends the program as its end would, ready for another start.
  void stop();

  static HWND mainWindow();
  static HWND control(int id);
  static HWND treeWindow() { return control(2002); }
  static std::string text(HWND window);
  static std::wstring wideText(HWND window);
  static std::string controlText(int id) { return text(control(id)); }

  // An item's text in a tree control, read with TVM_GETITEMW, as UTF-8.
  static std::string itemText(HWND tree, HTREEITEM item);

  // The tree item of the node of that name (the first in tree order).
  static HTREEITEM treeItem(const std::string& nodeName);
  // A double click on the item (which it selects first), with Shift down or not, as the
  // mouse gives it.
  static void doubleClick(HTREEITEM item, bool shift = false);
  // A double click at a point of the tree's client area, the caret left where it is.
  static void doubleClickAt(POINT point, bool shift = false);

  // Dispatches messages until done() holds or the time is up; done()'s last answer.
  static bool pumpUntil(const std::function<bool()>& done, int milliseconds = 10000);

  // Presses a button of the main window (or of any window) as a mouse click would.
  static void click(HWND button);
  static void clickMain(int id) { click(control(id)); }

  // Answers, in order, the modal dialogs that open: when a dialog matches, act runs on
  // it (from a timer, inside the dialog's own message loop).
  using Match = std::function<bool(HWND)>;
  using Act = std::function<void(HWND)>;
  void answer(Match match, Act act);
  // The next message box: clicks the button (IDOK, IDYES, IDNO).
  void answerBox(int button);
  // The next message box, whose own loop lets other messages through: press runs on it
  // first (a second press of what opened it); a moment later every other message box
  // then open is counted in *others and answered (No where it asks, else OK), and the
  // box is answered with button.
  void answerBoxAfter(Act press, int button, int* others);
  // The next save-file dialog: types the path and presses Save. act, when given, runs
  // first (the export panel's boxes).
  void answerSave(const std::string& path, Act act = nullptr);
  // The next browse-for-folder dialog: selects the folder and presses OK (an empty
  // folder: presses Cancel).
  void answerBrowse(const std::string& folder);
  // The next dialog made from a template that holds control id: clicks button.
  void answerDialogWith(int id, int button, Act act = nullptr);
  bool allAnswered() const { return answers_.empty(); }
  // Lets a dialog that was answered be matched again (a window that stays open through
  // several steps).
  static void answerAgain(HWND dialog);

  // Every dialog answered so far.
  static std::vector<DialogSeen>& seen();
  // The texts of the message boxes answered so far.
  static std::vector<std::string> boxTexts();

  // The controls of a window whose text does not fit them (each as "id: text").
  static std::vector<std::string> cutTexts(HWND window);

  // Whether the rectangle lies whole on the work area of a monitor.
  static bool onScreen(const RECT& rect);
  // Where the main window is restored to (the screen's coordinates), also while it is
  // minimised.
  static RECT restoredMainRect();

  static bool isMessageBox(HWND dialog);
  static bool hasControl(HWND dialog, int id) { return GetDlgItem(dialog, id) != nullptr; }
  static void postCommand(HWND dialog, int id);

  // A folder of the test's own, emptied; the platform's form of its path.
  std::string folder();
  // The path of a file beside the test program.
  static std::string besideProgram(const std::string& name);
  // Expects the trace window over the tree: 8 pixels in, 16 smaller.
  static void expectTraceOverTree(HWND trace);
  // The bytes of a file.
  static std::string bytesOf(const std::string& path);
  // The bytes of a file as the recorder disk's image (test drive 1) holds them along
  // its chain.
  static std::string bytesOnDisk(const NodeInfo& info);

 private:
  struct Answer {
    Match match;
    Act act;
  };
  std::deque<Answer> answers_;
  static VOID CALLBACK onTimer(HWND, UINT, UINT_PTR, DWORD);
  static GuiTest* current_;
  UINT_PTR timer_ = 0;
};

// The commands' items, in the order of the menus.
inline constexpr int MenuCommands[] = {CommandCopyJoined,  CommandRescueCopy, CommandRecover,
                                       CommandPlaySample,  CommandMakeImage,  CommandOpenImage,
                                       CommandChecksumList};

// A menu as it was open: each item's text and whether it was greyed or ticked.
struct MenuSeen {
  std::vector<std::string> texts;
  std::vector<bool> greyed;
  std::vector<bool> ticked;
  RECT place = {};  // of an open menu's window on the screen
};

extern std::vector<MenuSeen> gMenus;
extern std::vector<WPARAM> gKeys;  // pressed in the next menu that opens; none: Escape

// The menu window open now, if any.
HWND popupMenu();

// The progress dialogs that ended: the window that owned each and whether that window
// was enabled as the dialog went (a disabled owner lets the system activate another
// program's window).
struct ProgressEnd {
  HWND owner;
  bool ownerEnabled;
};
extern std::vector<ProgressEnd> gProgressEnds;

// The main window enabled while the recovery window is open over it: a box or dialog
// that the main window owned gave it back its input when it ended. Counted, and undone
// so that the test goes on as the user would find the windows.
extern int gMainEnabledUnderRecovery;
extern HWND gRecoveryOpen;

// The shell's opening of a sample or a folder, as the tests see it.
extern std::vector<std::string> gShellOpened;
extern const ShellOpenView gShellView;

struct CatalogueNode;

// The commands beyond the buttons: every menu that opens is read, and the keys of gKeys
// pressed in it.
class GuiMenuTest : public GuiTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  void startDemo();

  static void select(const std::string& name);

  static const CatalogueNode& node(const std::string& name);

  // Waits until the menu that opened has been read and closed.
  static bool menuDone(size_t before);

  // The context menu from the keyboard: the menu key, or Shift+F10.
  static bool menuByKey(bool menuKey);

  // The context menu from a right click on the item, as the mouse gives it.
  static bool menuByClick(HTREEITEM item);

  // The system menu's commands as the main window brings them up to date.
  static MenuSeen systemMenu();

  static void systemCommand(int id);

  std::string in(const std::string& name) const { return target_ + "\\" + name; }

  image::DiskImage disk_;
  std::string target_;
  UINT_PTR menuTimer_ = 0;
};

// The recovery window and the shell's openings: the progress dialogs' ends and the main
// window's enabling are watched, the shell's openings recorded.
class GuiRecoveryTest : public GuiMenuTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The recovery disk, the shell's opening recorded.
  void startRecovery();

  // The window when it takes commands: no command of its own runs.
  static bool isRecoveryWindow(HWND dialog);

  static std::string cell(HWND list, int row, int column);

  static std::string heading(HWND list, int column);

  // Whether the column is wide enough for its heading and every cell.
  static bool columnFits(HWND list, int column);

  static int rowOf(HWND list, const std::string& name);

  // The item of the kept list that a row shows.
  static size_t itemOf(HWND list, int row);

  static std::vector<std::string> names(HWND list);

  // The names in the engine's order of the column.
  static std::vector<std::string> engineOrder(int column, bool descending);

  static std::vector<size_t> ticked(HWND list);

  static int headingFormat(HWND list, int column);

  // A click on a column's heading, as the mouse gives it.
  static void clickHeading(HWND list, int column);

  // A key pressed in the list, Ctrl held or not.
  static void key(HWND list, WPARAM code, bool control = false);

  // The list's context menu from the menu key, with the keys given pressed in it.
  static bool listMenu(HWND list, std::vector<WPARAM> keys);

  static std::string tickedLine(HWND window);

  // Opens the window through the system menu once the answers are set.
  void openRecovery();

  image::RecoveryLayout layout_;
};
