// Where the dialogs sit (centred on the main window, each moved by its own offset, and
// on the screen while the main window is minimised), the please-wait panel's texts
// during the scan, and the not-enough-space dialog.
#include <windows.h>

#include <commctrl.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "base/messages.h"
#include "copy/existing_files.h"
#include "copy/target_checks.h"
#include "gui/control_ids.h"
#include "gui/main_window.h"
#include "platform/system.h"
#include "tests/gui/gui_fixture.h"
#include "tests/support/tree_dump.h"

namespace {

// Windows as they were when they were destroyed: the position and the texts.
struct Closed {
  RECT rect;
  std::map<int, std::string> texts;
};
std::map<std::string, Closed> gClosed;  // by the id of a control that names the dialog
// Every dialog window (class #32770, not a child) as it was when it was destroyed.
std::vector<std::pair<std::string, RECT>> gDialogsClosed;

LRESULT CALLBACK watchDestroy(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_DESTROYWND) {
    HWND window = reinterpret_cast<HWND>(wParam);
    const char* kind =
        GetDlgItem(window, 300) ? "single progress"
        : GetDlgItem(window, 205) && !GetDlgItem(window, 2) && !GetDlgItem(window, 300)
            ? "please wait"
            : nullptr;
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    if (strcmp(name, "#32770") == 0 && !(GetWindowLongA(window, GWL_STYLE) & WS_CHILD)) {
      RECT rect;
      GetWindowRect(window, &rect);
      gDialogsClosed.emplace_back(GuiTest::text(window), rect);
    }
    if (kind) {
      Closed closed;
      GetWindowRect(window, &closed.rect);
      for (int id = 201; id <= 205; ++id) {
        char text[256] = {};
        snprintf(text, sizeof text, "%s", GuiTest::text(GetDlgItem(window, id)).c_str());
        closed.texts[id] = text;
      }
      gClosed[kind] = closed;
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The place of a dialog of that size centred on the main window (where it is restored
// to, while it is minimised) and moved by offset.
POINT centred(const RECT& dialog, int offset) {
  RECT main = GuiTest::restoredMainRect();
  return {(main.left + main.right) / 2 - (dialog.right - dialog.left) / 2,
          (main.top + main.bottom) / 2 - (dialog.bottom - dialog.top) / 2 + offset};
}

int (*gRealFreeSpace)(const char*, uint64_t*, uint64_t*) = nullptr;

int littleFreeSpace(const char*, uint64_t* available, uint64_t* total) {
  *available = *total = 1234567;  // less than a file of 4,000,000 bytes needs
  return 0;
}

class GuiDialogsTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    gClosed.clear();
    gDialogsClosed.clear();
    hook_ = SetWindowsHookExA(WH_CBT, watchDestroy, nullptr, GetCurrentThreadId());
  }
  void TearDown() override {
    UnhookWindowsHookEx(hook_);
    if (gRealFreeSpace) sys.freeSpace = gRealFreeSpace;
    gRealFreeSpace = nullptr;
    GuiTest::TearDown();
  }
  HHOOK hook_ = nullptr;
};

TEST_F(GuiDialogsTest, PleaseWaitPanelShowsItsLinesAboveTheMiddle) {
  image::DiskImage disk = image::demoImage(image::Series::Other);
  ASSERT_EQ(start(&disk), 0);
  ASSERT_EQ(gClosed.count("please wait"), 1u);
  const Closed& panel = gClosed["please wait"];
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(panel.texts.at(201 + i), messageText(MsgPleaseWait1 + i));
  POINT expected = centred(panel.rect, -90);
  EXPECT_EQ(panel.rect.left, expected.x);
  EXPECT_EQ(panel.rect.top, expected.y);
}

TEST_F(GuiDialogsTest, DialogsSitWhereTheirOffsetsPutThem) {
  image::DiskImage disk = image::demoImage(image::Series::Other);
  ASSERT_EQ(start(&disk), 0);
  std::string target = folder();
  std::ofstream(target + "\\Wedding.avi") << "older";
  std::map<std::string, RECT> shown;
  auto place = [&](const char* name) {
    return [&shown, name](HWND dialog) { GetWindowRect(dialog, &shown[name]); };
  };
  answerDialogWith(231, 2, place("options"));
  clickMain(ControlOptions);
  answerDialogWith(207, 2, place("about"));
  clickMain(ControlAbout);
  TreeView_SelectItem(treeWindow(), treeItem("Wedding.avi"));
  answerSave(target + "\\Wedding.avi");
  answerDialogWith(311, 311, place("replace"));
  clickMain(ControlCopy);
  EXPECT_TRUE(allAnswered());
  struct Case {
    const char* name;
    int offset;
  };
  for (Case c : {Case{"options", 0}, Case{"about", 0}, Case{"replace", -80}}) {
    ASSERT_EQ(shown.count(c.name), 1u) << c.name;
    POINT expected = centred(shown[c.name], c.offset);
    EXPECT_EQ(shown[c.name].left, expected.x) << c.name;
    EXPECT_EQ(shown[c.name].top, expected.y) << c.name;
  }
  ASSERT_EQ(gClosed.count("single progress"), 1u);
  POINT expected = centred(gClosed["single progress"].rect, 40);
  EXPECT_EQ(gClosed["single progress"].rect.left, expected.x);
  EXPECT_EQ(gClosed["single progress"].rect.top, expected.y);
}

// A minimised window lies far off the screen: a copy that meets a question then asks
// it over the place the window is restored to, where it is seen.
TEST_F(GuiDialogsTest, ACopyWhileMinimisedAsksOnTheScreen) {
  image::DiskImage disk = image::demoImage(image::Series::Other);
  ASSERT_EQ(start(&disk), 0);
  doubleClick(treeItem("Wedding.avi"));
  ShowWindow(mainWindow(), SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(mainWindow()));
  struct Case {
    const char* question;
    int control;  // of the question's dialog
    int button;
    bool shortVolume;
  };
  for (Case c : {Case{"an existing target", IdExistingRename, IdExistingCancel, false},
                 Case{"a short volume", IdSpaceQuestionLabel, IdSpaceNo, true}}) {
    SCOPED_TRACE(c.question);
    std::string target = folder();
    std::ofstream(target + "\\Wedding.avi") << "older";
    if (c.shortVolume) {
      gRealFreeSpace = sys.freeSpace;
      sys.freeSpace = littleFreeSpace;
    }
    gDialogsClosed.clear();
    RECT asked = {};
    answerBrowse(target);
    answerDialogWith(c.control, c.button, [&](HWND dialog) { GetWindowRect(dialog, &asked); });
    clickMain(ControlCopy);
    EXPECT_TRUE(allAnswered());
    POINT expected = centred(asked, 0);
    EXPECT_EQ(asked.left, expected.x);
    EXPECT_EQ(asked.top, expected.y);
    EXPECT_GE(gDialogsClosed.size(), 2u);
    for (const auto& [caption, rect] : gDialogsClosed)
      EXPECT_TRUE(onScreen(rect)) << caption << " at " << rect.left << "," << rect.top;
    if (c.shortVolume) sys.freeSpace = gRealFreeSpace;
  }
}

// Started minimised, the please-wait panel of the scan and the trace window lie on the
// screen, where the restored window puts them.
TEST_F(GuiDialogsTest, StartedMinimisedThePanelAndTheTraceLieOnTheScreen) {
  image::DiskImage disk = image::demoImage(image::Series::Other);
  ASSERT_EQ(start(&disk, SW_SHOWMINIMIZED), 0);
  ASSERT_TRUE(IsIconic(mainWindow()));
  ASSERT_EQ(gClosed.count("please wait"), 1u);
  const RECT& panel = gClosed["please wait"].rect;
  EXPECT_TRUE(onScreen(panel)) << panel.left << "," << panel.top;
  POINT expected = centred(panel, -90);
  EXPECT_EQ(panel.left, expected.x);
  EXPECT_EQ(panel.top, expected.y);
  HWND trace = FindWindowA("SpTest", "SpTest");
  ASSERT_NE(trace, nullptr);
  RECT traceRect;
  GetWindowRect(trace, &traceRect);
  EXPECT_TRUE(onScreen(traceRect)) << traceRect.left << "," << traceRect.top;
  // Restored, the trace lies over the tree as it does after a normal start.
  ShowWindow(mainWindow(), SW_RESTORE);
  expectTraceOverTree(trace);
}

TEST_F(GuiDialogsTest, NotEnoughSpaceShowsBothFiguresAndNoStopsTheCopy) {
  image::DiskImage disk = image::demoImage(image::Series::Other);
  ASSERT_EQ(start(&disk), 0);
  gRealFreeSpace = sys.freeSpace;
  sys.freeSpace = littleFreeSpace;
  std::string target = folder();
  TreeView_SelectItem(treeWindow(), treeItem("Wedding.avi"));
  answerSave(target + "\\Wedding.avi");
  std::map<int, std::string> texts;
  std::vector<std::string> cut;
  std::string caption;
  answerDialogWith(IdSpaceAvailableValue, IdSpaceNo, [&](HWND dialog) {
    caption = text(dialog);
    cut = cutTexts(dialog);
    for (int id :
         {IdSpaceMessageLabel, IdSpaceAvailableLabel, IdSpaceAvailableValue, IdSpaceAvailableUnit,
          IdSpaceRequiredLabel, IdSpaceRequiredValue, IdSpaceRequiredUnit, IdSpaceQuestionLabel})
      texts[id] = text(GetDlgItem(dialog, id));
  });
  clickMain(ControlCopy);
  EXPECT_TRUE(allAnswered());
  EXPECT_EQ(caption, messageText(MsgAttention));
  EXPECT_EQ(cut, std::vector<std::string>{});
  EXPECT_EQ(texts[IdSpaceMessageLabel], messageText(MsgNotEnoughSpace));
  EXPECT_EQ(texts[IdSpaceQuestionLabel], messageText(MsgAskOtherPath));
  // Right-aligned digit groups in a field of 22.
  EXPECT_EQ(texts[IdSpaceAvailableValue], "             1 234 567");
  EXPECT_EQ(texts[IdSpaceRequiredValue], "             4 000 000");
  EXPECT_FALSE(std::filesystem::exists(target + "\\Wedding.avi"));
  EXPECT_TRUE(std::filesystem::is_empty(target));
}

}  // namespace
