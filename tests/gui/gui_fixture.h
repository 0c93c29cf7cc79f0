// The base of the Windows program's tests: the real program started in this process,
// with test images as its physical drives, its windows driven by their own messages,
// and a timer that answers modal dialogs as the test scripts them.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/utf16_win32.h"
#include "tests/support/image_builder.h"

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
