// Copying with the real windows: a file through the save-file dialog, a folder through
// the browse-for-folder dialog, the chosen files, an existing target, the progress
// dialog's texts at the end, Abort, and closing the main window during a copy.
#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>
#include <objbase.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/main_view.h"
#include "base/messages.h"
#include "base/progress.h"
#include "catalogue/node_store.h"
#include "catalogue/selection.h"
#include "copy/extract.h"
#include "disk/fat.h"
#include "disk/recorder_disk.h"
#include "gui/main_window.h"
#include "platform/system.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/progress_controls.h"
#include "tests/support/drives.h"
#include "tests/support/tree_dump.h"

namespace {

// The texts of the progress dialog when it closes, and whether each of its bars is
// filled from its left edge to its right one.
std::map<int, std::string> gProgressAtClose;
bool gProgressWasDouble = false;
std::vector<bool> gBarsFullAtClose;

bool barFull(HWND bar) {
  RECT client = {};
  GetClientRect(bar, &client);
  HDC dc = GetDC(bar);
  int middle = (client.top + client.bottom) / 2;
  bool full = GetPixel(dc, client.left, middle) == RGB(0, 0, 128) &&
              GetPixel(dc, client.right - 1, middle) == RGB(0, 0, 128);
  ReleaseDC(bar, dc);
  return full;
}

LRESULT CALLBACK watchProgress(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_DESTROYWND) {
    HWND window = reinterpret_cast<HWND>(wParam);
    if (isCopyProgress(window)) {
      gProgressWasDouble = isDoubleProgress(window);
      int dialogTemplate = gProgressWasDouble ? TemplateDoubleProgress : TemplateSingleProgress;
      gBarsFullAtClose.clear();
      for (size_t n = 0; n < 2; ++n) {
        int bar = progressBar(dialogTemplate, n);
        if (bar >= 0) gBarsFullAtClose.push_back(barFull(GetDlgItem(window, bar)));
      }
      for (int id : {201, 202, 203, 204, 205, 211, 213, 214, 215}) {
        char text[256] = {};
        snprintf(text, sizeof text, "%s", GuiTest::text(GetDlgItem(window, id)).c_str());
        gProgressAtClose[id] = text;
      }
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Reads of whole clusters pass through here; a test may act at one of them.
int (*gRealRead)(OsHandle, void*, uint32_t, uint32_t*) = nullptr;
int gClusterReads = 0;
int gActAtRead = -1;
std::function<void()> gAction;

int watchedRead(OsHandle file, void* buffer, uint32_t size, uint32_t* done) {
  if (size == LargeClusterSize && ++gClusterReads == gActAtRead && gAction) gAction();
  return gRealRead(file, buffer, size, done);
}

BOOL CALLBACK findProgress(HWND window, LPARAM out) {
  if (!isCopyProgress(window)) return TRUE;
  *reinterpret_cast<HWND*>(out) = window;
  return FALSE;
}

// The progress dialog of the program's thread: the clusters are read on a thread of
// their own, where an action at a read runs.
HWND progressDialog() {
  HWND found = nullptr;
  EnumThreadWindows(GetWindowThreadProcessId(GuiTest::mainWindow(), nullptr), findProgress,
                    reinterpret_cast<LPARAM>(&found));
  return found;
}

class GuiCopyTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    gProgressAtClose.clear();
    hook_ = SetWindowsHookExA(WH_CBT, watchProgress, nullptr, GetCurrentThreadId());
    disk_ = image::demoImage(image::Series::Other);
    ASSERT_EQ(start(&disk_), 0);
    gRealRead = sys.readFile;
    sys.readFile = watchedRead;
    gClusterReads = 0;
    gActAtRead = -1;
    gAction = nullptr;
    target_ = folder();
  }
  void TearDown() override {
    setReadAheadDepth(0);
    sys.readFile = gRealRead;
    UnhookWindowsHookEx(hook_);
    GuiTest::TearDown();
  }

  static const CatalogueNode& node(const std::string& name) {
    TreeItem item = findItem(name);
    EXPECT_NE(item, NoItem) << name;
    return nodeStore.nodes[nodeOfItem(item)];
  }

  static void select(const std::string& name) {
    TreeView_SelectItem(treeWindow(), reinterpret_cast<HTREEITEM>(findItem(name)));
  }

  // The copy holds the file's bytes, and its three times are the node's date.
  static void expectCopied(const std::string& path, const CatalogueNode& node) {
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    // The times first: reading the bytes may move the last access on.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    FILETIME created, accessed, written;
    ASSERT_TRUE(GetFileTime(file, &created, &accessed, &written));
    CloseHandle(file);
    int64_t expected = 0;
    ASSERT_EQ(sys.localToUtc(nodeLocalTime(node.info), &expected), 0);
    uint64_t ticks = (static_cast<uint64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
    EXPECT_EQ(static_cast<int64_t>(ticks / 10000000) - 11644473600LL, expected) << path;
    EXPECT_EQ(CompareFileTime(&created, &written), 0);
    EXPECT_EQ(CompareFileTime(&accessed, &written), 0);
    EXPECT_TRUE(bytesOf(path) == bytesOnDisk(node.info)) << path;
  }

  std::string in(const std::string& name) const { return target_ + "\\" + name; }

  image::DiskImage disk_;
  std::string target_;
  HHOOK hook_ = nullptr;
};

TEST_F(GuiCopyTest, SingleFileThroughTheSaveDialog) {
  select("Wedding.avi");
  answerSave(in("Wedding.avi"));
  clickMain(ControlCopy);
  EXPECT_TRUE(allAnswered());
  EXPECT_EQ(seen()[0].caption, messageText(MsgSaveFileTitle));
  expectCopied(in("Wedding.avi"), node("Wedding.avi"));
  // The progress dialog ends at 100.0 with the file's text.
  EXPECT_FALSE(gProgressWasDouble);
  EXPECT_EQ(gProgressAtClose[204], "100.0");
  EXPECT_EQ(gProgressAtClose[201], messageText(MsgCopyingFile));
  EXPECT_EQ(gBarsFullAtClose, std::vector<bool>{true});
  EXPECT_EQ(progressDialog(), nullptr);
  EXPECT_TRUE(IsWindowEnabled(control(ControlCopy)));
  EXPECT_TRUE(mainMayClose);

  // The next save dialog opens in the folder chosen this time.
  select("0803161845 Concert.vro");
  std::string proposed;
  std::string openedIn;
  answerSave(in("Concert.vro"), [&](HWND dialog) {
    proposed = GuiTest::text(GetDlgItem(dialog, cmb13));  // the file name box
    wchar_t folder[MAX_PATH] = {};
    SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folder));
    openedIn = narrow(folder);
  });
  clickMain(ControlCopy);
  EXPECT_EQ(proposed, "0803161845 Concert.vro");
  EXPECT_EQ(openedIn, target_);
  expectCopied(in("Concert.vro"), node("0803161845 Concert.vro"));
}

// A path longer than the save dialog can return ends the copy with the path-too-long
// message, not silently. (260 characters: the dialog fails; Wine's own dialog cannot
// take much longer ones.)
TEST_F(GuiCopyTest, PathTooLongForTheSaveDialogIsToldToTheUser) {
  select("Wedding.avi");
  std::string path = in(std::string(260 - target_.size() - 5, 'w') + ".avi");
  ASSERT_EQ(path.size(), 260u);
  answerSave(path);
  answerBox(IDOK);
  clickMain(ControlCopy);
  EXPECT_TRUE(allAnswered());
  std::vector<std::string> texts = boxTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find(messageText(MsgPathTooLong)), std::string::npos) << texts[0];
  EXPECT_EQ(progressDialog(), nullptr);
  EXPECT_TRUE(std::filesystem::is_empty(target_));
}

TEST_F(GuiCopyTest, ExistingTargetIsReplacedWhenTheUserSaysSo) {
  std::ofstream(in("Wedding.avi")) << "an older copy";
  select("Wedding.avi");
  answerSave(in("Wedding.avi"));
  std::string pathShown;
  std::vector<std::string> cut;
  answerDialogWith(311, 311, [&](HWND dialog) {
    cut = cutTexts(dialog);
    char text[512] = {};
    snprintf(text, sizeof text, "%s", GuiTest::text(GetDlgItem(dialog, 201)).c_str());
    pathShown = text;
  });
  clickMain(ControlCopy);
  EXPECT_TRUE(allAnswered());
  EXPECT_EQ(seen()[1].caption, messageText(MsgAttention));
  EXPECT_EQ(cut, std::vector<std::string>{});
  EXPECT_FALSE(pathShown.empty());
  EXPECT_EQ(pathShown.substr(pathShown.size() - 11), "Wedding.avi");
  expectCopied(in("Wedding.avi"), node("Wedding.avi"));
}

TEST_F(GuiCopyTest, FolderThroughTheBrowseDialogWithAnExistingFile) {
  select("Music");
  std::filesystem::create_directories(in("Music"));
  std::ofstream(in("Music\\Song one.mp3")) << "older";
  answerBrowse(target_);
  std::map<int, std::string> details;
  std::vector<std::string> cut;
  answerDialogWith(325, 325, [&](HWND dialog) {
    cut = cutTexts(dialog);
    for (int id : {201, 203, 204, 206, 207, 208, 210}) {
      char text[512] = {};
      snprintf(text, sizeof text, "%s", GuiTest::text(GetDlgItem(dialog, id)).c_str());
      details[id] = text;
    }
  });
  clickMain(ControlCopy);
  EXPECT_TRUE(allAnswered());
  expectCopied(in("Music\\Song one.mp3"), node("Song one.mp3"));
  EXPECT_EQ(cut, std::vector<std::string>{});
  EXPECT_EQ(details[203], messageText(MsgExistingFile));
  EXPECT_EQ(details[207], messageText(MsgNewFile));
  EXPECT_NE(details[204].find("5"), std::string::npos);  // the old file's 5 bytes
  EXPECT_NE(details[208].find("3 000 000"), std::string::npos);
  EXPECT_TRUE(gProgressWasDouble);
  EXPECT_EQ(gProgressAtClose[214], "100.0");
  EXPECT_EQ(gProgressAtClose[211], std::string(messageText(MsgCopyingFolder)) + ":  Music");
  EXPECT_EQ(gProgressAtClose[201], std::string(messageText(MsgCopyingFile)) + ":   1  ( 1 )");
  EXPECT_EQ(gBarsFullAtClose, (std::vector<bool>{true, true}));
}

// COM, which the browse dialog needs, is started once with the program and ended with
// it, however many folders are browsed.
TEST_F(GuiCopyTest, ComLivesAsLongAsTheProgram) {
  HRESULT running = CoInitialize(nullptr);
  CoUninitialize();
  EXPECT_EQ(running, S_FALSE);  // started already
  for (int i = 0; i < 2; ++i) {
    select("Music");
    answerBrowse("");
    clickMain(ControlCopy);
  }
  EXPECT_TRUE(allAnswered());
  EXPECT_EQ(seen().size(), 2u);
  stop();
  HRESULT after = CoInitialize(nullptr);
  CoUninitialize();
  EXPECT_EQ(after, S_OK);  // ended with the program
}

TEST_F(GuiCopyTest, ChosenFilesAreCopiedAndLeaveTheList) {
  doubleClick(treeItem("Wedding.avi"));
  doubleClick(treeItem("0803152100 Film night [3]"));
  EXPECT_EQ(selection.chosenCount, 4u);
  select("Music");  // the chosen files win over the selected folder
  answerBrowse(target_);
  clickMain(ControlCopy);
  EXPECT_TRUE(allAnswered());
  expectCopied(in("Wedding.avi"), node("Wedding.avi"));
  for (const char* part : {"0803152100 Film night.001.vro", "0803152100 Film night.002.vro",
                           "0803152100 Film night.003.vro"})
    expectCopied(in(std::string("0803152100 Film night [3]\\") + part), node(part));
  EXPECT_FALSE(std::filesystem::exists(in("Music")));
  EXPECT_EQ(selection.chosenCount, 0u);
  EXPECT_EQ(controlText(ControlChosenCount), "");
  EXPECT_FALSE(IsWindowEnabled(control(ControlClear)));
}

TEST_F(GuiCopyTest, AbortLeavesNoPartialFile) {
  select("Wedding.avi");  // eight clusters
  answerSave(in("Wedding.avi"));
  // Each cluster read only when the one before is written, so that the reads tell where
  // the copy stopped: reading ahead would read the whole file before the Abort is seen.
  setReadAheadDepth(1);
  gActAtRead = 3;
  gAction = [] { postCommand(progressDialog(), progressDefaultButton(TemplateSingleProgress)); };
  answerBox(IDYES);
  clickMain(ControlCopy);
  EXPECT_TRUE(allAnswered());
  EXPECT_EQ(boxTexts(), std::vector<std::string>{messageText(MsgConfirmAbort)});
  EXPECT_FALSE(std::filesystem::exists(in("Wedding.avi")));
  EXPECT_LT(gClusterReads, 8);
  EXPECT_EQ(progressDialog(), nullptr);
  EXPECT_TRUE(IsWindowEnabled(control(ControlCopy)));
}

// Abort pressed again while its question is open stacks no second question.
TEST_F(GuiCopyTest, AbortPressedAgainDuringItsQuestionAsksOnce) {
  select("Wedding.avi");
  answerSave(in("Wedding.avi"));
  gActAtRead = 2;
  gAction = [] { postCommand(progressDialog(), progressDefaultButton(TemplateSingleProgress)); };
  int others = 0;
  answerBoxAfter(
      [](HWND) { postCommand(progressDialog(), progressDefaultButton(TemplateSingleProgress)); },
      IDYES, &others);
  clickMain(ControlCopy);
  EXPECT_TRUE(allAnswered());
  EXPECT_EQ(others, 0);
  EXPECT_EQ(boxTexts(), std::vector<std::string>{messageText(MsgConfirmAbort)});
  EXPECT_FALSE(std::filesystem::exists(in("Wedding.avi")));
  EXPECT_EQ(progressDialog(), nullptr);
}

TEST_F(GuiCopyTest, AbortAnsweredNoGoesOn) {
  select("Wedding.avi");
  answerSave(in("Wedding.avi"));
  gActAtRead = 2;
  gAction = [] { postCommand(progressDialog(), progressDefaultButton(TemplateSingleProgress)); };
  answerBox(IDNO);
  clickMain(ControlCopy);
  EXPECT_TRUE(allAnswered());
  expectCopied(in("Wedding.avi"), node("Wedding.avi"));
}

TEST_F(GuiCopyTest, ClosingTheWindowDuringACopyIsRefused) {
  select("Wedding.avi");
  answerSave(in("Wedding.avi"));
  gActAtRead = 2;
  gAction = [] {
    EXPECT_FALSE(mainMayClose);
    EXPECT_FALSE(IsWindowEnabled(control(ControlCopy)));
    EXPECT_FALSE(IsWindowEnabled(control(ControlQuit)));
    PostMessageA(mainWindow(), WM_CLOSE, 0, 0);
  };
  answerBox(IDOK);
  clickMain(ControlCopy);
  EXPECT_TRUE(allAnswered());
  EXPECT_EQ(boxTexts(), std::vector<std::string>{messageText(MsgInterruptCopyFirst)});
  EXPECT_TRUE(IsWindow(mainWindow()));
  expectCopied(in("Wedding.avi"), node("Wedding.avi"));
  // After the copy the window closes as asked.
  EXPECT_TRUE(mainMayClose);
}

}  // namespace
