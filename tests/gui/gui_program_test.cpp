// ravelin.exe itself, as a user starts it: its window over the test drives, a second
// copy that asks and is told No, and closing.
#include <windows.h>

#include <commctrl.h>

#include <filesystem>

#include "base/main_view.h"
#include "base/messages.h"
#include "gui/main_window.h"
#include "tests/gui/gui_fixture.h"
#include "tests/support/drives.h"

namespace {

// The program beside the test binary's build, in the form Windows paths take.
std::string programPath() {
  std::string path = RAVELIN_EXE;
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

struct Running {
  PROCESS_INFORMATION process = {};
  bool started = false;
  ~Running() {
    if (!started) return;
    if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT)
      TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  DWORD exitCode(DWORD milliseconds) const {
    if (WaitForSingleObject(process.hProcess, milliseconds) != WAIT_OBJECT_0) return STILL_ACTIVE;
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process.hProcess, &code);
    return code;
  }
};

void launch(Running& running) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  std::string command = "\"" + programPath() + "\"";
  running.started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &startup, &running.process) != 0;
  ASSERT_TRUE(running.started) << programPath() << " error " << GetLastError();
}

struct Search {
  DWORD process;
  const char* className;
  HWND found;
};

BOOL CALLBACK findWindowOf(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<Search*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  if (owner != search->process || strcmp(name, search->className) != 0 || !IsWindowVisible(window))
    return TRUE;
  search->found = window;
  return FALSE;
}

// A visible top-level window of that class in the process, waited for.
HWND waitForWindow(const Running& running, const char* className) {
  Search search = {running.process.dwProcessId, className, nullptr};
  DWORD start = GetTickCount();
  while (!search.found && GetTickCount() - start < 20000) {
    EnumWindows(findWindowOf, reinterpret_cast<LPARAM>(&search));
    if (!search.found) Sleep(20);
  }
  return search.found;
}

class GuiProgramTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    std::error_code error;
    std::filesystem::remove(std::filesystem::path(RAVELIN_EXE).replace_extension(".conf"), error);
    image::DiskImage disk = image::demoImage(image::Series::RH200);
    ASSERT_EQ(image::savePlainImage(testDrivePath(0), 8u << 20), 0);
    ASSERT_EQ(disk.save(testDrivePath(1)), 0);
    attachTestDrives(2);
  }
};

TEST_F(GuiProgramTest, RunsOnTheRecorderDiskAndASecondCopyIsAskedFirst) {
  Running first;
  launch(first);
  HWND main = waitForWindow(first, "Oxbane");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(text(main), MainWindowTitle);
  // The window shows before the scan has filled the tree: wait for the items.
  HWND tree = GetDlgItem(main, ControlTree);
  DWORD start = GetTickCount();
  while (SendMessageA(tree, TVM_GETCOUNT, 0, 0) <= 10 && GetTickCount() - start < 20000)
    Sleep(20);
  EXPECT_GT(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 10);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(main, ControlCopy)));
  EXPECT_NE(text(GetDlgItem(main, ControlCapacity)).find(messageText(MsgCapacity)),
            std::string::npos);
  EXPECT_NE(waitForWindow(first, "SpTest"), nullptr);

  // A second copy asks, before any window of its own, whether to start.
  Running second;
  launch(second);
  HWND question = waitForWindow(second, "#32770");
  ASSERT_NE(question, nullptr);
  std::string asked = text(GetDlgItem(question, 0xFFFF));
  EXPECT_NE(asked.find(messageText(MsgAlreadyRunning)), std::string::npos) << asked;
  EXPECT_NE(asked.find(messageText(MsgStartAnotherCopy)), std::string::npos) << asked;
  PostMessageA(question, WM_COMMAND, IDNO, 0);
  EXPECT_EQ(second.exitCode(20000), 0u);
  EXPECT_EQ(first.exitCode(0), STILL_ACTIVE);

  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(first.exitCode(20000), 0u);
  // Nothing was written beside the program.
  EXPECT_FALSE(
      std::filesystem::exists(std::filesystem::path(RAVELIN_EXE).replace_extension(".conf")));
}

}  // namespace
