#include "tests/gui/gui_fixture.h"

#include <commdlg.h>
#include <dlgs.h>
#include <shlobj.h>

#include <filesystem>
#include <map>
#include <set>

#include "catalogue/node_store.h"
#include "catalogue/recording_db.h"
#include "copy/copy_commands.h"
#include "copy/existing_files.h"
#include "copy/target_checks.h"
#include "disk/directory_scan.h"
#include "disk/recorder_disk.h"
#include "gui/app.h"
#include "gui/program.h"
#include "platform/system.h"
#include "settings/messages.h"
#include "shell/selection.h"
#include "shell/startup.h"
#include "tests/support/drives.h"

GuiTest* GuiTest::current_ = nullptr;

namespace {

std::vector<DialogSeen> gSeen;
std::set<HWND> gHandled;
std::map<HWND, DWORD> gFirstSeen;
bool gInTimer = false;
// A modal dialog nobody scripted is closed after this long, and the test fails.
constexpr DWORD UnansweredLimit = 15000;

std::string className(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

BOOL CALLBACK collectDialog(HWND window, LPARAM list) {
  if (IsWindowVisible(window) && className(window) == "#32770")
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

std::string programFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  return std::filesystem::path(path).parent_path().string();
}

void removeProgramFiles() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(programFolder(), error)) {
    std::string name = entry.path().filename().string();
    std::string extension = entry.path().extension().string();
    if (extension == ".conf" || extension == ".lng" ||
        name.find("_dump_for_oxbane") != std::string::npos)
      std::filesystem::remove(entry.path(), error);
  }
}

// Engine state that lives from one start of the program to the next.
void resetEngine() {
  resetRecorderDisk();
  releaseNodeStore();
  emptyNodeStore();
  releaseRecordingDatabase();
  resetRecordingWarnings();
  resetSelection();
  resetTargetChecks();
  resetCopyCommands();
  resetExistingMode();
  usedUnits = 0;
}

}  // namespace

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

void GuiTest::TearDown() {
  endProgramForTests();
  KillTimer(nullptr, timer_);
  EXPECT_TRUE(answers_.empty()) << answers_.size() << " scripted dialogs never opened";
  resetEngine();
  removeProgramFiles();
  current_ = nullptr;
}

int GuiTest::start(const image::DiskImage* recorder) {
  int count = 1;
  EXPECT_EQ(image::savePlainImage(testDrivePath(0), 8u << 20), 0);
  if (recorder) {
    EXPECT_EQ(recorder->save(testDrivePath(1)), 0);
    count = 2;
  }
  attachTestDrives(count);
  installWindowsViews(GetModuleHandleA(nullptr), SW_SHOWNORMAL);
  return startProgram();
}

HWND GuiTest::mainWindow() {
  return app.mainWindow;
}

HWND GuiTest::control(int id) {
  return GetDlgItem(app.mainWindow, id);
}

std::string GuiTest::text(HWND window) {
  int length = GetWindowTextLengthA(window);
  std::string value(static_cast<size_t>(length) + 1, '\0');
  GetWindowTextA(window, value.data(), length + 1);
  value.resize(strlen(value.c_str()));
  return value;
}

std::wstring GuiTest::wideText(HWND window) {
  int length = GetWindowTextLengthW(window);
  std::wstring value(static_cast<size_t>(length) + 1, L'\0');
  GetWindowTextW(window, value.data(), length + 1);
  value.resize(wcslen(value.c_str()));
  return value;
}

bool GuiTest::pumpUntil(const std::function<bool()>& done, int milliseconds) {
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > static_cast<DWORD>(milliseconds)) return done();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  return true;
}

void GuiTest::click(HWND button) {
  ASSERT_NE(button, nullptr);
  SendMessageA(button, BM_CLICK, 0, 0);
}

void GuiTest::postCommand(HWND dialog, int id) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

bool GuiTest::isMessageBox(HWND dialog) {
  return GetDlgItem(dialog, 0xFFFF) != nullptr;
}

void GuiTest::answer(Match match, Act act) {
  answers_.push_back({std::move(match), std::move(act)});
}

void GuiTest::answerBox(int button) {
  answer(isMessageBox, [button](HWND box) { postCommand(box, button); });
}

void GuiTest::answerSave(const std::string& path, Act act) {
  answer(
      [](HWND dialog) {
        return GetDlgItem(dialog, cmb13) != nullptr || GetDlgItem(dialog, edt1) != nullptr;
      },
      [path, act](HWND dialog) {
        if (act) act(dialog);
        HWND name = GetDlgItem(dialog, cmb13);
        if (!name) name = GetDlgItem(dialog, edt1);
        SetWindowTextA(name, path.c_str());
        postCommand(dialog, IDOK);
      });
}

void GuiTest::answerBrowse(const std::string& folder) {
  answer(
      [](HWND dialog) {
        // The browse dialog holds the shell's folder tree.
        return FindWindowExA(dialog, nullptr, WC_TREEVIEWA, nullptr) != nullptr &&
               !isMessageBox(dialog);
      },
      [folder](HWND dialog) {
        SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(folder.c_str()));
        postCommand(dialog, IDOK);
      });
}

void GuiTest::answerDialogWith(int id, int button, Act act) {
  answer([id](HWND dialog) { return hasControl(dialog, id) && !isMessageBox(dialog); },
         [button, act](HWND dialog) {
           if (act) act(dialog);
           postCommand(dialog, button);
         });
}

std::vector<DialogSeen>& GuiTest::seen() {
  return gSeen;
}

std::vector<std::string> GuiTest::boxTexts() {
  std::vector<std::string> texts;
  for (const DialogSeen& dialog : gSeen) {
    if (!dialog.text.empty()) texts.push_back(dialog.text);
  }
  return texts;
}

VOID CALLBACK GuiTest::onTimer(HWND, UINT, UINT_PTR, DWORD) {
  GuiTest* test = current_;
  if (!test || gInTimer) return;
  gInTimer = true;
  std::vector<HWND> dialogs;
  EnumThreadWindows(GetCurrentThreadId(), collectDialog, reinterpret_cast<LPARAM>(&dialogs));
  for (HWND dialog : dialogs) {
    if (gHandled.count(dialog) || !IsWindowEnabled(dialog)) continue;
    // Modeless windows (the progress and please-wait dialogs) leave the main window
    // enabled; a modal dialog disables its owner.
    HWND owner = GetWindow(dialog, GW_OWNER);
    if (owner && IsWindowEnabled(owner)) continue;
    if (!test->answers_.empty() && test->answers_.front().match(dialog)) {
      Answer next = std::move(test->answers_.front());
      test->answers_.pop_front();
      gHandled.insert(dialog);
      DialogSeen record{text(dialog), isMessageBox(dialog) ? text(GetDlgItem(dialog, 0xFFFF)) : ""};
      gSeen.push_back(record);
      next.act(dialog);
      break;
    }
    DWORD now = GetTickCount();
    auto first = gFirstSeen.emplace(dialog, now).first;
    if (now - first->second > UnansweredLimit) {
      gHandled.insert(dialog);
      ADD_FAILURE() << "unanswered dialog \"" << text(dialog)
                    << "\": " << (isMessageBox(dialog) ? text(GetDlgItem(dialog, 0xFFFF)) : "");
      postCommand(dialog, isMessageBox(dialog) && GetDlgItem(dialog, IDNO) ? IDNO : IDCANCEL);
      if (isMessageBox(dialog) && !GetDlgItem(dialog, IDCANCEL)) postCommand(dialog, IDOK);
    }
  }
  gInTimer = false;
}

std::string GuiTest::folder() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return makeTestFolder(std::string(info->test_suite_name()) + "." + info->name());
}

std::string GuiTest::besideProgram(const std::string& name) {
  return programFolder() + "\\" + name;
}
