// Long work under the real windows: Esc in a progress dialog aborts as Abort does; the
// rescue copy's sector-by-sector reads keep the windows alive and stop at the Abort; a
// disk whose failed reads take seconds leaves every window answering, and Esc gives the
// stalled read up; the main window stays disabled while the progress dialog is up; the
// PC is kept awake and the session's end is blocked with a reason while a copy runs, and
// a session that ends anyway deletes the file being written.
#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/messages.h"
#include "base/progress.h"
#include "catalogue/node_store.h"
#include "catalogue/tree_control.h"
#include "copy/extract.h"
#include "disk/fat.h"
#include "disk/recorder_disk.h"
#include "gui/app.h"
#include "gui/main_window.h"
#include "platform/system.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/progress_controls.h"
#include "tests/support/drives.h"
#include "tests/support/failing_reads.h"
#include "tests/support/tree_dump.h"

namespace {

BOOL CALLBACK findProgress(HWND window, LPARAM out) {
  if (!isCopyProgress(window)) return TRUE;
  *reinterpret_cast<HWND*>(out) = window;
  return FALSE;
}

// The program's windows are the test's thread's; reads of the disk run on another.
DWORD gProgramThread = 0;

HWND progressDialog() {
  HWND found = nullptr;
  EnumThreadWindows(gProgramThread, findProgress, reinterpret_cast<LPARAM>(&found));
  return found;
}

// Runs once on the program's thread, from a timer, when the progress dialog is up.
std::function<void(HWND)> gWhileUp;
VOID CALLBACK watchProgress(HWND, UINT, UINT_PTR, DWORD) {
  HWND dialog = progressDialog();
  if (!dialog || !gWhileUp) return;
  auto act = std::move(gWhileUp);
  gWhileUp = nullptr;
  act(dialog);
}

// Esc as the keyboard gives it to the window with the focus.
void pressEscape(HWND dialog) {
  HWND focus = GetFocus();
  HWND target = focus && (focus == dialog || IsChild(dialog, focus)) ? focus : dialog;
  PostMessageA(target, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  PostMessageA(target, WM_KEYUP, VK_ESCAPE, 0xC0010001);
}

// What the program told the system.
std::vector<EXECUTION_STATE> gStates;
std::vector<std::wstring> gBlocks;
int gUnblocks = 0;
EXECUTION_STATE WINAPI recordState(EXECUTION_STATE flags) {
  gStates.push_back(flags);
  return ES_CONTINUOUS;
}
BOOL WINAPI recordBlock(HWND, LPCWSTR reason) {
  gBlocks.push_back(reason);
  return TRUE;
}
BOOL WINAPI recordUnblock(HWND) {
  ++gUnblocks;
  return TRUE;
}

// Reads of one sector (the rescue copy's) of the recorder disk, and an action at the
// first of them (on the reader's thread).
int (*gRead)(OsHandle, void*, uint32_t, uint32_t*) = nullptr;
int gSectorReads = 0;
std::function<void()> gAtFirstSectorRead;
int countedRead(OsHandle file, void* buffer, uint32_t size, uint32_t* done) {
  if (size == SectorSize && file == recorderDisk.device && ++gSectorReads == 1 &&
      gAtFirstSectorRead)
    gAtFirstSectorRead();
  return gRead(file, buffer, size, done);
}

class GuiLongWorkTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    gProgramThread = GetCurrentThreadId();
    gWhileUp = nullptr;
    gStates.clear();
    gBlocks.clear();
    gUnblocks = 0;
    gSectorReads = 0;
    gAtFirstSectorRead = nullptr;
    disk_ = image::demoImage(image::Series::Other);
    ASSERT_EQ(start(&disk_), 0);
    timer_ = SetTimer(nullptr, 0, 30, watchProgress);
    target_ = folder();
    // Each cluster read only when the one before is written: the copy then lasts long
    // enough to be seen.
    setReadAheadDepth(1);
  }
  void TearDown() override {
    KillTimer(nullptr, timer_);
    setReadAheadDepth(0);
    GuiTest::TearDown();
  }

  static void select(const std::string& name) {
    TreeView_SelectItem(treeWindow(), reinterpret_cast<HTREEITEM>(findItem(name)));
  }

  std::string in(const std::string& name) const { return target_ + "\\" + name; }

  image::DiskImage disk_;
  std::string target_;
  UINT_PTR timer_ = 0;
};

TEST_F(GuiLongWorkTest, EscInTheProgressDialogAbortsAsAbortDoes) {
  select("Wedding.avi");
  answerSave(in("Wedding.avi"));
  bool mainEnabled = true;
  gWhileUp = [&](HWND dialog) {
    mainEnabled = IsWindowEnabled(mainWindow()) != FALSE;
    pressEscape(dialog);
  };
  answerBox(IDYES);
  clickMain(ControlCopy);
  pumpUntil([this] { return allAnswered() && !progressDialog(); });
  EXPECT_TRUE(allAnswered());
  EXPECT_EQ(boxTexts(), std::vector<std::string>{messageText(MsgConfirmAbort)});
  EXPECT_FALSE(std::filesystem::exists(in("Wedding.avi")));
  EXPECT_TRUE(std::filesystem::is_empty(target_));
  // Disabled under the dialog, given back after it.
  EXPECT_FALSE(mainEnabled);
  EXPECT_TRUE(IsWindowEnabled(mainWindow()));
  EXPECT_TRUE(IsWindowEnabled(control(ControlCopy)));
}

// A cluster that no sector of reads: the rescue copy tries its sectors one by one, and
// Esc pressed at the first try is answered then, not after 1024 sectors tried thrice.
TEST_F(GuiLongWorkTest, RescueCopysSectorReadsKeepTheWindowAliveAndStopAtEsc) {
  const NodeInfo& info = nodeStore.nodes[nodeOfItem(findItem("Wedding.avi"))].info;
  uint64_t second = fs1ClusterSector(fatEntry(recorderDisk.fat1, info.firstCluster));
  faulty::install();
  faulty::addBadSectors(second, LargeClusterSectors);
  gRead = sys.readFile;
  sys.readFile = countedRead;
  gAtFirstSectorRead = [] { pressEscape(progressDialog()); };
  select("Wedding.avi");
  answerSave(in("Wedding.avi"));
  answerBox(IDYES);
  PostMessageA(mainWindow(), WM_SYSCOMMAND, 0x0E20, 0);  // Copy past unreadable sectors
  pumpUntil([this] { return allAnswered() && !progressDialog(); }, 30000);
  sys.readFile = gRead;
  EXPECT_TRUE(allAnswered());
  EXPECT_EQ(boxTexts(), std::vector<std::string>{messageText(MsgConfirmAbort)});
  EXPECT_LT(gSectorReads, 100);
  EXPECT_FALSE(std::filesystem::exists(in("Wedding.avi")));
  EXPECT_FALSE(std::filesystem::exists(in("Wedding.avi.bad")));
  EXPECT_TRUE(IsWindowEnabled(mainWindow()));
}

TEST_F(GuiLongWorkTest, CopyKeepsThePcAwakeAndBlocksTheSessionsEndWithItsReason) {
  app.setExecutionState = recordState;
  app.blockSessionEnd = recordBlock;
  app.unblockSessionEnd = recordUnblock;
  select("Wedding.avi");
  answerSave(in("Wedding.avi"));
  LRESULT duringCopy = TRUE;
  gWhileUp = [&](HWND) { duringCopy = SendMessageA(mainWindow(), WM_QUERYENDSESSION, 0, 0); };
  clickMain(ControlCopy);
  pumpUntil([this] { return allAnswered() && !progressDialog(); });
  EXPECT_TRUE(std::filesystem::exists(in("Wedding.avi")));
  EXPECT_EQ(duringCopy, FALSE);
  EXPECT_EQ(SendMessageA(mainWindow(), WM_QUERYENDSESSION, 0, 0), TRUE);
  EXPECT_EQ(gStates,
            (std::vector<EXECUTION_STATE>{ES_CONTINUOUS | ES_SYSTEM_REQUIRED, ES_CONTINUOUS}));
  EXPECT_EQ(gBlocks, std::vector<std::wstring>{widen(messageText(MsgWorkRunning))});
  EXPECT_EQ(gUnblocks, 1);
}

TEST_F(GuiLongWorkTest, SessionThatEndsAnywayDeletesTheFileBeingWritten) {
  select("Wedding.avi");
  answerSave(in("Wedding.avi"));
  bool deleted = false;
  gWhileUp = [&](HWND) {
    SendMessageA(mainWindow(), WM_ENDSESSION, TRUE, 0);
    // Gone at once: the process may end as soon as the message is answered.
    deleted = std::filesystem::is_empty(target_);
  };
  clickMain(ControlCopy);
  pumpUntil([this] { return allAnswered() && !progressDialog(); });
  EXPECT_TRUE(deleted);
  EXPECT_TRUE(std::filesystem::is_empty(target_));
  EXPECT_TRUE(boxTexts().empty()) << boxTexts().front();
}

// A recorder disk served through FUSE whose failed reads take seconds each, as a dying
// disk behind a USB adapter answers (scripts/test links it as physical drive 8, present
// while stall.on is beside the test drives, and sets RAVELIN_TEST_STALL_MS to how long
// one of its failed reads takes): the main window and
// the progress dialog answer every message sent to them while the rescue copy's reads
// stall, and Esc stops the work at once, the stalled read given up.
class GuiStallTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    const char* stall = getenv("RAVELIN_TEST_STALL_MS");
    stallMs_ = stall ? atoi(stall) : 0;
    if (stallMs_ <= 0) GTEST_SKIP() << "no disk that stalls (FUSE)";
    std::ofstream(presentFile()).put('1');
    gProgramThread = GetCurrentThreadId();
    gWhileUp = nullptr;
    // No recorder on drives 0 to 7: the program finds the one on drive 8.
    ASSERT_EQ(start(nullptr), 0);
    timer_ = SetTimer(nullptr, 0, 30, watchProgress);
    target_ = folder();
  }
  void TearDown() override {
    if (timer_) KillTimer(nullptr, timer_);
    GuiTest::TearDown();
    DeleteFileA(presentFile().c_str());
  }
  static std::string presentFile() {
    std::string drive = testDrivePath(0);
    return drive.substr(0, drive.rfind('\\') + 1) + "stall.on";
  }

  int stallMs_ = 0;
  UINT_PTR timer_ = 0;
  std::string target_;
};

// Pings sent from another thread, and how many of them went unanswered within a second.
struct Pings {
  std::atomic<int> sent{0};
  std::atomic<int> unanswered{0};
  std::atomic<bool> done{false};
};

void ping(Pings* pings, HWND main, HWND dialog, int milliseconds) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < static_cast<DWORD>(milliseconds)) {
    for (HWND window : {main, dialog}) {
      DWORD_PTR result = 0;
      pings->sent += 1;
      if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result))
        pings->unanswered += 1;
    }
    Sleep(100);
  }
  pings->done = true;
}

// Esc in the progress dialog once the pings are done, from the program's own thread.
Pings* gPings = nullptr;
DWORD gEscAt = 0;
VOID CALLBACK escapeWhenPinged(HWND, UINT, UINT_PTR, DWORD) {
  if (!gPings || !gPings->done || gEscAt) return;
  HWND dialog = progressDialog();
  if (!dialog) return;
  gEscAt = GetTickCount();
  pressEscape(dialog);
}

TEST_F(GuiStallTest, WindowsAnswerWhileAReadStallsAndEscStopsTheWork) {
  TreeView_SelectItem(treeWindow(), treeItem("Wedding.avi"));
  std::string target = target_ + "\\Wedding.avi";
  answerSave(target);
  Pings pings;
  gPings = &pings;
  gEscAt = 0;
  std::thread pinger;
  // Two stalled reads long: the pings meet the reads of the cluster that fails.
  gWhileUp = [&](HWND dialog) {
    pinger = std::thread(ping, &pings, mainWindow(), dialog, 2 * stallMs_ + 500);
  };
  DWORD confirmed = 0;
  answer([](HWND dialog) { return isMessageBox(dialog); },
         [&](HWND dialog) {
           confirmed = GetTickCount();
           postCommand(dialog, IDYES);
         });
  UINT_PTR esc = SetTimer(nullptr, 0, 50, escapeWhenPinged);
  PostMessageW(mainWindow(), WM_SYSCOMMAND, 0x0E20, 0);  // Copy past unreadable sectors
  pumpUntil([] { return gEscAt != 0 && !progressDialog(); }, 8 * stallMs_ + 20000);
  DWORD closed = GetTickCount();
  KillTimer(nullptr, esc);
  if (pinger.joinable()) pinger.join();
  gPings = nullptr;
  EXPECT_TRUE(allAnswered());
  EXPECT_GT(pings.sent.load(), 10);
  EXPECT_EQ(pings.unanswered.load(), 0) << "of " << pings.sent.load();
  ASSERT_NE(confirmed, 0u);
  // The stalled read was given up, not waited for.
  EXPECT_LT(closed - confirmed, static_cast<DWORD>(stallMs_));
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_TRUE(IsWindowEnabled(mainWindow()));
}

}  // namespace
