// Disk images in the real Windows program: an image opened from the command line, from
// the open-file dialog and by a drop on the main window, its tree and a copy from it;
// the image made from a linked drive, with its progress dialog, its map window, its
// report and the question whether to work through it.
#include <windows.h>

#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/disk_image.h"
#include "app/menu_commands.h"
#include "base/main_view.h"
#include "base/message_ids.h"
#include "base/messages.h"
#include "base/progress.h"
#include "catalogue/node_store.h"
#include "catalogue/tree_control.h"
#include "disk/image_map.h"
#include "disk/mapped_drive.h"
#include "gui/control_ids.h"
#include "gui/program.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/progress_controls.h"
#include "tests/support/drives.h"
#include "tests/support/tree_dump.h"

namespace {

int nodeOfItem(TreeItem item) {
  intptr_t param = -1;
  tree().getItem(item, nullptr, 0, nullptr, &param, nullptr);
  return static_cast<int>(param);
}

// Whether a window of the class is open, and what it saw while it was: the image's
// progress dialog (its bar) and the map window.
bool gProgressSeen = false;
std::string gAreaSeen;

LRESULT CALLBACK watchWindows(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_DESTROYWND) {
    HWND window = reinterpret_cast<HWND>(wParam);
    if (isImageProgress(window)) {
      gProgressSeen = true;
      gAreaSeen = GuiTest::text(GetDlgItem(window, progressFirstLine(TemplateImageProgress)));
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Whether two files hold the same bytes, read a piece at a time (an image is larger than
// a 32-bit test can hold twice).
bool sameBytes(const std::string& a, const std::string& b) {
  std::ifstream first(a, std::ios::binary);
  std::ifstream second(b, std::ios::binary);
  std::string one(1 << 20, '\0');
  std::string two(1 << 20, '\0');
  while (first && second) {
    first.read(one.data(), static_cast<std::streamsize>(one.size()));
    second.read(two.data(), static_cast<std::streamsize>(two.size()));
    if (first.gcount() != second.gcount() ||
        one.compare(0, first.gcount(), two, 0, second.gcount()) != 0)
      return false;
  }
  return first.eof() && second.eof();
}

class GuiImageTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    gProgressSeen = false;
    gAreaSeen.clear();
    hook_ = SetWindowsHookExA(WH_CBT, watchWindows, nullptr, GetCurrentThreadId());
    disk_ = image::demoImage(image::Series::Other);
    image_ = folder() + "\\old disk.img";
    ASSERT_EQ(disk_.save(image_), 0);
  }
  void TearDown() override {
    UnhookWindowsHookEx(hook_);
    GuiTest::TearDown();
  }

  // The image's tree is the demo disk's, and the title names the image.
  void expectImageOpen() {
    ASSERT_TRUE(pumpUntil([] { return findItem("Wedding.avi") != NoItem; }));
    EXPECT_TRUE(IsWindowEnabled(treeWindow()));
    EXPECT_EQ(text(mainWindow()), std::string("old disk.img -") + MainWindowTitle);
  }

  // Starts the program with no recorder disk among the drives: its message answered.
  void startWithoutDisk() {
    answerBox(IDOK);
    ASSERT_EQ(start(nullptr), 0);
    ASSERT_TRUE(pumpUntil([this] { return allAnswered(); }));
    EXPECT_FALSE(IsWindowEnabled(treeWindow()));
  }

  image::DiskImage disk_;
  std::string image_;
  HHOOK hook_ = nullptr;
};

TEST_F(GuiImageTest, AnImageOnTheCommandLineIsTheDiskAndCopiesFromIt) {
  // The same disk is drive 1, where the copy's bytes are checked; the image alone is read.
  std::wstring line = L"ravelin.exe \"" + widen(image_) + L"\"";
  ASSERT_EQ(start(&disk_, SW_SHOWNORMAL, [&] { takeCommandLine(line.c_str()); }), 0);
  expectImageOpen();
  // A copy of a recording from the image holds the recording's bytes.
  HTREEITEM item = treeItem("Wedding.avi");
  TreeView_SelectItem(treeWindow(), item);
  std::string target = folder() + "\\Wedding.avi";
  answerSave(target);
  clickMain(2003);
  ASSERT_TRUE(pumpUntil([&] { return allAnswered() && mainMayClose; }));
  ASSERT_TRUE(pumpUntil([&] { return std::filesystem::exists(target); }));
  const NodeInfo& info = nodeStore.nodes[nodeOfItem(findItem("Wedding.avi"))].info;
  std::string expected = bytesOnDisk(info);
  EXPECT_FALSE(expected.empty());
  EXPECT_TRUE(bytesOf(target) == expected);
}

TEST_F(GuiImageTest, AnImageIsOpenedFromTheDialogAlsoWhenNoDiskWasFound) {
  startWithoutDisk();
  answerSave(image_);
  PostMessageA(mainWindow(), WM_SYSCOMMAND, CommandOpenImage, 0);
  expectImageOpen();
  EXPECT_TRUE(allAnswered());
}

TEST_F(GuiImageTest, AnImageDroppedOnTheMainWindowIsOpened) {
  startWithoutDisk();
  // What the shell hands a window for a file dropped on it.
  std::wstring path = widen(image_);
  SIZE_T bytes = sizeof(DROPFILES) + (path.size() + 2) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GHND, bytes);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), path.c_str(),
         path.size() * sizeof(wchar_t));
  GlobalUnlock(memory);
  PostMessageW(mainWindow(), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
  expectImageOpen();
}

TEST_F(GuiImageTest, TheImageOfALinkedDriveIsMadeShownAndWorkedThrough) {
  ASSERT_EQ(start(&disk_), 0);
  std::string target = folder() + "\\made.img";
  std::string report;
  answerSave(target);
  answerDialogWith(IdImageReportText, IDCANCEL,
                   [&](HWND dialog) { report = text(GetDlgItem(dialog, IdImageReportText)); });
  answerBox(IDYES);
  PostMessageA(mainWindow(), WM_SYSCOMMAND, CommandMakeImage, 0);
  ASSERT_TRUE(pumpUntil([&] { return allAnswered() && mainMayClose; }, 60000));
  EXPECT_TRUE(gProgressSeen);
  char lastArea[256];
  snprintf(lastArea, sizeof lastArea, messageText(MsgImageAreaLine), 4, messageText(MsgAreaRest));
  EXPECT_EQ(gAreaSeen, lastArea);
  // The map window stays over the main window with the image's legend.
  HWND map = FindWindowW(L"MapM_HDD", nullptr);
  ASSERT_NE(map, nullptr);
  std::string legend;
  for (HWND child = GetWindow(map, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    legend += text(child) + "|";
  EXPECT_NE(legend.find(messageText(MsgImagePartly)), std::string::npos) << legend;
  EXPECT_NE(report.find(messageText(MsgImageWhole)), std::string::npos) << report;
  EXPECT_TRUE(sameBytes(target, testDrivePath(1)));
  // Worked through from now on; the map is saved at the end.
  EXPECT_TRUE(throughActive());
  EXPECT_EQ(text(mainWindow()), std::string("made.img -") + MainWindowTitle);
  ImageMap saved;
  MapError error;
  ASSERT_EQ(
      loadImageMap((target + ".map").c_str(), std::filesystem::file_size(target), &saved, &error),
      1);
  EXPECT_EQ(saved.bytes(MapFinished), std::filesystem::file_size(target));
}

}  // namespace
