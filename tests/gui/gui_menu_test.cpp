// The commands beyond the buttons: the tree's context menu (a right click, Shift+F10,
// the menu key), the same commands in the system menu, the joined copy of a title,
// the rescue copy and its report, a sample from the tree's menu, the SHA-256 list chosen
// once, and names outside the code page kept whole.
#include <windows.h>

#include <commctrl.h>
#include <wincrypt.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "app/menu_commands.h"
#include "app/recovery_view.h"
#include "app/sample_play.h"
#include "base/main_view.h"
#include "base/message_ids.h"
#include "base/messages.h"
#include "base/progress.h"
#include "base/shell_open.h"
#include "catalogue/item_text.h"
#include "catalogue/node_store.h"
#include "catalogue/selection.h"
#include "copy/manifest.h"
#include "copy/rescue.h"
#include "disk/disk_reopen.h"
#include "disk/fat.h"
#include "disk/recorder_disk.h"
#include "gui/app.h"
#include "gui/control_ids.h"
#include "gui/main_window.h"
#include "gui/recovery_controls.h"
#include "platform/system.h"
#include "settings/settings.h"
#include "settings/window_layout.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/progress_controls.h"
#include "tests/support/drives.h"
#include "tests/support/failing_reads.h"
#include "tests/support/mmedb_builder.h"
#include "tests/support/tree_dump.h"

namespace {

// CALG_SHA_256: the headers name it only from Windows XP SP3's level on.
constexpr ALG_ID Sha256Algorithm = ALG_CLASS_HASH | ALG_TYPE_ANY | 12;

std::vector<std::string> commandTexts() {
  return {messageText(MsgCopyAsOneFile),    messageText(MsgCopyPastUnreadable),
          messageText(MsgRecoverDeleted),   messageText(MsgPlaySample),
          messageText(MsgMakeImageCommand), messageText(MsgOpenImageCommand),
          messageText(MsgSha256List)};
}

// Two lower-case digits for each byte, a leading zero kept (5 gives "05"), so that the text can be
// compared with a line of the checksum list.
std::string hex(const uint8_t* digest) {
  std::string text;
  char pair[3];
  for (size_t i = 0; i < Sha256Size; ++i) {
    snprintf(pair, sizeof pair, "%02x", digest[i]);
    text += pair;
  }
  return text;
}

// The SHA-256 of bytes from the platform's own provider, as the program installs it.
std::string sha256(const std::string& bytes) {
  HCRYPTPROV provider = 0;
  HCRYPTHASH hash = 0;
  // Starts as zeros, so if the provider or the hash cannot be had the result is a row of zeros,
  // which the check against the known digest of "abc" would show.
  uint8_t digest[Sha256Size] = {};
  DWORD size = Sha256Size;
  // CRYPT_VERIFYCONTEXT opens the provider without a stored key container, as hashing needs no
  // keys of its own.
  if (CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT) &&
      CryptCreateHash(provider, Sha256Algorithm, 0, 0, &hash)) {
    CryptHashData(hash, reinterpret_cast<const BYTE*>(bytes.data()),
                  static_cast<DWORD>(bytes.size()), 0);
    CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0);
  }
  // The hash goes before the provider it was made from. Either handle is still zero if its call
  // failed, and is then left alone.
  if (hash) CryptDestroyHash(hash);
  if (provider) CryptReleaseContext(provider, 0);
  return hex(digest);
}

TEST_F(GuiMenuTest, ContextMenuOpensByRightClickAndByKeyAndGreysWhatDoesNotApply) {
  startDemo();
  const std::vector<std::string> texts = commandTexts();
  struct Case {
    const char* item;
    // join, rescue, recover, sample, make an image, open an image, checksum list
    std::vector<bool> greyed;
  };
  const Case cases[] = {
      {"0803152100 Film night [3]", {false, false, false, true, false, false, false}},
      {"Wedding.avi", {true, false, false, false, false, false, false}},
      {"Music", {true, false, false, true, false, false, false}},
  };
  for (const Case& c : cases) {
    // A right click selects the item it is on.
    select("MEDIA");
    ASSERT_TRUE(menuByClick(treeItem(c.item))) << c.item;
    EXPECT_EQ(TreeView_GetSelection(treeWindow()), treeItem(c.item));
    ASSERT_TRUE(menuByKey(true)) << c.item;
    ASSERT_TRUE(menuByKey(false)) << c.item;
    for (const MenuSeen& menu : gMenus) {
      EXPECT_EQ(menu.texts, texts) << c.item;
      EXPECT_EQ(menu.greyed, c.greyed) << c.item;
      EXPECT_EQ(menu.ticked, std::vector<bool>(std::size(MenuCommands), false));
    }
    EXPECT_EQ(gMenus.size(), 3u);
    gMenus.clear();
  }
  // Escape closed every menu: nothing ran.
  EXPECT_TRUE(seen().empty());
}

TEST_F(GuiMenuTest, SystemMenuHoldsTheSameCommandsGreyedAlike) {
  startDemo();
  select("Wedding.avi");
  MenuSeen menu = systemMenu();
  EXPECT_EQ(menu.texts, commandTexts());
  EXPECT_EQ(menu.greyed, (std::vector<bool>{true, false, false, false, false, false, false}));
  select("0803152100 Film night [3]");
  EXPECT_EQ(systemMenu().greyed,
            (std::vector<bool>{false, false, false, true, false, false, false}));
  // While a copy runs nothing is offered.
  mainMayClose = false;
  EXPECT_EQ(systemMenu().greyed, std::vector<bool>(std::size(MenuCommands), true));
  mainMayClose = true;
}

TEST_F(GuiMenuTest, SystemMenuGreysTheDiskCommandsWithoutADisk) {
  answerBox(IDOK);  // MsgDiskNotFound: no recorder disk
  ASSERT_EQ(start(nullptr), 0);
  MenuSeen menu = systemMenu();
  // An image can be opened all the same.
  EXPECT_EQ(menu.greyed, (std::vector<bool>{true, true, true, true, true, false, false}));
  // A command that does not apply does nothing when its id comes all the same.
  systemCommand(CommandRecover);
  EXPECT_EQ(popupMenu(), nullptr);
}

TEST_F(GuiMenuTest, TitleIsCopiedAsOneFileThroughTheContextMenu) {
  startDemo();
  select("0803152100 Film night [3]");
  gKeys = {VK_DOWN, VK_RETURN};  // the first item: Copy as one file
  answerBrowse(target_);
  ASSERT_TRUE(menuByKey(true));
  // The menu has closed, but the copy may still be running. The file exists before it is full, so
  // this wait is followed by one for its size.
  pumpUntil(
      [this] { return allAnswered() && std::filesystem::exists(in("0803152100 Film night.vro")); });
  EXPECT_TRUE(allAnswered());
  std::string joined;
  // The expected bytes come from the disk's own chains, the parts joined in number order.
  for (const char* part : {"0803152100 Film night.001.vro", "0803152100 Film night.002.vro",
                           "0803152100 Film night.003.vro"})
    joined += bytesOnDisk(node(part).info);
  pumpUntil(
      [this, &joined] { return bytesOf(in("0803152100 Film night.vro")).size() == joined.size(); });
  // Compared inside EXPECT_TRUE so that a failure does not print both files whole.
  EXPECT_TRUE(bytesOf(in("0803152100 Film night.vro")) == joined);
  // A copy that kept the parts apart would have made this folder.
  EXPECT_FALSE(std::filesystem::exists(in("0803152100 Film night [3]")));
}

TEST_F(GuiMenuTest, RescueCopyGoesPastUnreadableSectorsAndReportsThem) {
  startDemo();
  const NodeInfo& info = node("Wedding.avi").info;  // eight clusters
  faulty::install();
  uint64_t second = fs1ClusterSector(fatEntry(recorderDisk.fat1, info.firstCluster));
  faulty::addBadSectors(second + 4, 3);
  select("Wedding.avi");
  answerSave(in("Wedding.avi"));
  std::string label;
  std::string list;
  std::vector<std::string> cut;
  answerDialogWith(IdRescueReportList, IDCANCEL, [&](HWND report) {
    label = text(GetDlgItem(report, IdRescueReportLabel));
    list = text(GetDlgItem(report, IdRescueReportList));
    // The list scrolls; the label must show whole.
    for (const std::string& control : cutTexts(report)) {
      if (control.rfind(std::to_string(IdRescueReportList) + ":", 0) != 0) cut.push_back(control);
    }
  });
  systemCommand(CommandRescueCopy);
  pumpUntil([this] { return allAnswered(); });
  EXPECT_TRUE(allAnswered());
  EXPECT_EQ(label, messageText(MsgUnreadableSectorsReport));
  EXPECT_TRUE(cut.empty()) << cut.front();
  std::string first = std::to_string(LargeClusterSize + 4 * SectorSize);
  std::string last = std::to_string(LargeClusterSize + 7 * SectorSize - 1);
  EXPECT_EQ(list, in("Wedding.avi") + "\r\n    " + messageText(MsgUnreadableBytes) + " 1 536  (" +
                      in("Wedding.avi") + ".bad)\r\n    " + first + "-" + last + "\r\n");
  // The copy is kept, zeros where the disk gave nothing; its ranges lie beside it.
  std::string want = bytesOnDisk(info);
  std::fill(want.begin() + LargeClusterSize + 4 * SectorSize,
            want.begin() + LargeClusterSize + 7 * SectorSize, '\0');
  EXPECT_TRUE(bytesOf(in("Wedding.avi")) == want);
  EXPECT_EQ(bytesOf(in("Wedding.avi.bad")), first + "-" + last + "\r\n");
  EXPECT_TRUE(IsWindowEnabled(control(ControlCopy)));
}

TEST_F(GuiMenuTest, RescueCopyOfWholeFilesSaysEverySectorWasRead) {
  startDemo();
  doubleClick(treeItem("Wedding.avi"));
  doubleClick(treeItem("Beach.jpg"));
  answerBrowse(target_);
  answerBox(IDOK);
  systemCommand(CommandRescueCopy);
  pumpUntil([this] { return allAnswered(); });
  EXPECT_EQ(boxTexts(), std::vector<std::string>{messageText(MsgCopyComplete)});
  EXPECT_TRUE(std::filesystem::exists(in("Wedding.avi")));
  EXPECT_EQ(selection.chosenCount, 0u);
}

TEST_F(GuiMenuTest, ChecksumListIsChosenOnceAndEveryCopyAddsToIt) {
  startDemo();
  // The platform's hash gives the known digest of "abc".
  EXPECT_EQ(sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  systemCommand(CommandChecksumList);
  EXPECT_TRUE(systemMenu().ticked.back());
  std::string bytes = bytesOf(besideProgram("ravelin_gui_tests.conf"));
  ASSERT_EQ(bytes.size(), 64u);
  EXPECT_EQ(bytes[offsetof(Settings, writeChecksumList)], 1);

  select("Wedding.avi");
  answerSave(in("Wedding.avi"));
  clickMain(ControlCopy);
  select("Beach.jpg");
  answerSave(in("Beach.jpg"));
  clickMain(ControlCopy);
  EXPECT_TRUE(allAnswered());
  EXPECT_TRUE(boxTexts().empty()) << boxTexts().front();
  EXPECT_EQ(bytesOf(in(ChecksumListName)), sha256(bytesOf(in("Wedding.avi"))) + "  Wedding.avi\n" +
                                               sha256(bytesOf(in("Beach.jpg"))) + "  Beach.jpg\n");

  // Off again: the next copy leaves the list as it is.
  systemCommand(CommandChecksumList);
  EXPECT_FALSE(systemMenu().ticked.back());
  std::string list = bytesOf(in(ChecksumListName));
  select("0803161845 Concert.vro");
  answerSave(in("Concert.vro"));
  clickMain(ControlCopy);
  EXPECT_EQ(bytesOf(in(ChecksumListName)), list);
}

TEST_F(GuiRecoveryTest, RescueReportGrowsSavesItsTextAndOpensTheFolder) {
  disk_ = image::demoImage(image::Series::Other);
  ASSERT_EQ(start(&disk_, SW_SHOWNORMAL, [] { setShellOpenView(&gShellView); }), 0);
  const NodeInfo& info = node("Wedding.avi").info;
  faulty::install();
  faulty::addBadSectors(fs1ClusterSector(info.firstCluster) + 4, 1);
  select("Wedding.avi");
  answerSave(in("Wedding.avi"));
  std::string shown;
  RECT before = {}, after = {}, listBefore = {}, listAfter = {};
  answer([](HWND report) { return hasControl(report, IdRescueReportList); },
         [&](HWND report) {
           shown = text(GetDlgItem(report, IdRescueReportList));
           HWND list = GetDlgItem(report, IdRescueReportList);
           GetWindowRect(report, &before);
           GetWindowRect(list, &listBefore);
           SetWindowPos(report, nullptr, 0, 0, before.right - before.left + 120,
                        before.bottom - before.top + 80, SWP_NOMOVE | SWP_NOZORDER);
           GetWindowRect(report, &after);
           GetWindowRect(list, &listAfter);
           answerAgain(report);
           postCommand(report, IdRescueReportOpenFolder);
           postCommand(report, IdRescueReportSave);
         });
  answerSave(in("report.txt"));
  answer(
      [&](HWND report) {
        return hasControl(report, IdRescueReportList) && std::filesystem::exists(in("report.txt"));
      },
      [](HWND report) { postCommand(report, IDCANCEL); });
  systemCommand(CommandRescueCopy);
  pumpUntil([this] { return allAnswered(); });
  EXPECT_TRUE(allAnswered());
  EXPECT_EQ(listAfter.right - listAfter.left, listBefore.right - listBefore.left + 120);
  EXPECT_EQ(listAfter.bottom - listAfter.top, listBefore.bottom - listBefore.top + 80);
  EXPECT_EQ(gShellOpened, std::vector<std::string>{target_});
  EXPECT_EQ(bytesOf(in("report.txt")), shown);
  // Its size kept for the next report.
  std::string conf = bytesOf(besideProgram("ravelin_gui_tests.conf"));
  ASSERT_EQ(conf.size(), 64u);
  int width = static_cast<uint8_t>(conf[offsetof(Settings, rescueReportSize)]) |
              static_cast<uint8_t>(conf[offsetof(Settings, rescueReportSize) + 1]) << 8;
  EXPECT_EQ(width, after.right - after.left);
}

TEST_F(GuiRecoveryTest, TreeMenuPlaysASampleOfTheSelectedFile) {
  disk_ = image::demoImage(image::Series::Other);
  ASSERT_EQ(start(&disk_, SW_SHOWNORMAL, [] { setShellOpenView(&gShellView); }), 0);
  select("Wedding.avi");
  // The context menu's fourth item.
  gKeys = {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN};
  ASSERT_TRUE(menuByKey(true));
  pumpUntil([] { return !gShellOpened.empty(); }, 10000);
  ASSERT_EQ(gShellOpened.size(), 1u);
  char temp[MAX_PATH] = {};
  GetTempPathA(sizeof temp, temp);
  EXPECT_EQ(gShellOpened[0], std::string(temp) + "Wedding.mpg");
  const NodeInfo& info = node("Wedding.avi").info;
  std::string whole = bytesOnDisk(info);
  EXPECT_TRUE(bytesOf(gShellOpened[0]) == whole.substr(0, static_cast<size_t>(SampleBytes)));
  EXPECT_TRUE(boxTexts().empty());
}

// The keys of the context menu work at once: the tree has the focus after the start-up
// and again whenever the main window is activated, whatever had it before.
TEST_F(GuiMenuTest, TreeHasTheFocusAtStartUpAndWhenTheWindowIsActivated) {
  startDemo();
  EXPECT_EQ(GetFocus(), treeWindow());
  SetFocus(control(ControlCopy));
  EXPECT_EQ(GetFocus(), control(ControlCopy));
  HWND other = CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, nullptr,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
  SetActiveWindow(other);
  pumpUntil([other] { return GetActiveWindow() == other; }, 2000);
  SetActiveWindow(mainWindow());
  EXPECT_TRUE(pumpUntil([] { return GetFocus() == treeWindow(); }, 2000));
  DestroyWindow(other);
}

// From the keyboard the menu opens below the selected item's label while it is in view,
// and at the tree's top left corner when the item is scrolled away.
TEST_F(GuiMenuTest, KeyboardMenuOpensAtTheSelectedItemOrAtTheTreesCorner) {
  disk_ = image::demoImage(image::Series::Other);
  for (int i = 0; i < 80; ++i) {
    char name[16];
    snprintf(name, sizeof name, "Z%02d", i);
    disk_.addFile(image::DiskImage::Root, name, "avi", 1000, {}, 100 + i);
  }
  ASSERT_EQ(start(&disk_), 0);
  HWND tree = treeWindow();
  HTREEITEM item = treeItem("Wedding.avi");
  TreeView_SelectItem(tree, item);
  TreeView_EnsureVisible(tree, item);
  RECT label = {};
  ASSERT_TRUE(TreeView_GetItemRect(tree, item, &label, TRUE));
  POINT below = {label.left, label.bottom};
  ClientToScreen(tree, &below);
  ASSERT_TRUE(menuByKey(true));
  EXPECT_EQ(gMenus.back().place.left, below.x);
  EXPECT_EQ(gMenus.back().place.top, below.y);

  // The last item in view: the selected one is scrolled away.
  TreeView_EnsureVisible(tree, treeItem("Z79.avi"));
  RECT client = {};
  GetClientRect(tree, &client);
  bool shown = TreeView_GetItemRect(tree, item, &label, TRUE) && label.bottom > 0 &&
               label.top < client.bottom;
  ASSERT_FALSE(shown);
  POINT corner = {0, 0};
  ClientToScreen(tree, &corner);
  ASSERT_TRUE(menuByKey(false));
  EXPECT_EQ(gMenus.back().place.left, corner.x);
  EXPECT_EQ(gMenus.back().place.top, corner.y);
  EXPECT_EQ(TreeView_GetSelection(tree), item);
}

// The context menu's rescue copy copies the item it was opened on, not the chosen files;
// the system menu's says that it copies the chosen files, and does.
TEST_F(GuiMenuTest, RescueCopyOfTheContextMenuCopiesTheItemItWasOpenedOn) {
  startDemo();
  doubleClick(treeItem("Beach.jpg"));
  ASSERT_EQ(selection.chosenCount, 1u);
  EXPECT_EQ(systemMenu().texts[1], messageText(MsgCopyChosenPastUnreadable));
  select("Music");
  gKeys = {VK_DOWN, VK_DOWN, VK_RETURN};  // the second item: the rescue copy
  answerSave(in("Wedding.avi"));
  answerBox(IDOK);  // every sector was read
  ASSERT_TRUE(menuByClick(treeItem("Wedding.avi")));
  EXPECT_EQ(gMenus.back().texts[1], messageText(MsgCopyPastUnreadable));
  pumpUntil([this] { return allAnswered(); });
  EXPECT_TRUE(allAnswered());
  EXPECT_EQ(boxTexts(), std::vector<std::string>{messageText(MsgCopyComplete)});
  EXPECT_TRUE(bytesOf(in("Wedding.avi")) == bytesOnDisk(node("Wedding.avi").info));
  EXPECT_FALSE(std::filesystem::exists(in("Beach.jpg")));
  EXPECT_EQ(selection.chosenCount, 1u);
}

bool noProvider() {
  return false;
}

// Where the system has no SHA-256, the list's choice is greyed and a copy tells nothing
// of it.
TEST_F(GuiMenuTest, ChecksumListIsNotOfferedWithoutAProvider) {
  startDemo();
  const Sha256View none = {noProvider, nullptr, nullptr, nullptr};
  setSha256View(&none);
  settings.writeChecksumList = 1;
  MenuSeen menu = systemMenu();
  EXPECT_TRUE(menu.greyed.back());
  EXPECT_FALSE(menu.ticked.back());
  select("Beach.jpg");
  answerSave(in("Beach.jpg"));
  clickMain(ControlCopy);
  EXPECT_TRUE(allAnswered());
  EXPECT_TRUE(boxTexts().empty()) << boxTexts().front();
  EXPECT_TRUE(std::filesystem::exists(in("Beach.jpg")));
  EXPECT_FALSE(std::filesystem::exists(in(ChecksumListName)));
  settings.writeChecksumList = 0;
}

// The list names its files in UTF-8, as checksum tools read it, whatever the code page.
TEST_F(GuiMenuTest, ChecksumListNamesItsFilesInUtf8) {
  const std::string name = "\xD0\xA4\xD0\xB8\xD0\xBB\xD1\x8C\xD0\xBC \xCE\xB1 \xC5\x82";
  disk_ = image::DiskImage();
  disk_.addFile(disk_.addFolder(image::DiskImage::Root, "MEDIA"), name, "avi", 3000, {}, 77);
  ASSERT_EQ(start(&disk_), 0);
  const std::string file = name + ".avi";
  systemCommand(CommandChecksumList);
  // The tree's item of the file.
  std::string item;
  for (const std::string& line : treeNames()) {
    if (line.size() > file.size() &&
        line.compare(line.size() - file.size(), std::string::npos, file) == 0)
      item = line.substr(line.find_first_not_of(' '));
  }
  ASSERT_FALSE(item.empty());
  select(item);
  answerSave(in(file));
  clickMain(ControlCopy);
  EXPECT_TRUE(allAnswered());
  EXPECT_EQ(bytesOf(in(ChecksumListName)), sha256(bytesOf(in(file))) + "  " + name + ".avi\n");
  systemCommand(CommandChecksumList);
}

// After a failed read closed the disk, the rescue copy still reads it: the same disk is
// opened again. Another disk in its place is told, and the disk's commands are greyed.
TEST_F(GuiMenuTest, AfterAFailedReadTheSameDiskIsOpenedAgainAndAnotherIsTold) {
  startDemo();
  const NodeInfo& info = node("Wedding.avi").info;
  faulty::install();
  faulty::addBadSectors(fs1ClusterSector(fatEntry(recorderDisk.fat1, info.firstCluster)) + 4, 1);
  select("Wedding.avi");
  answerSave(in("Wedding.avi"));
  answerBox(IDOK);  // the failed read
  clickMain(ControlCopy);
  EXPECT_TRUE(allAnswered());
  ASSERT_EQ(boxTexts().size(), 1u);
  EXPECT_EQ(boxTexts()[0].rfind(messageText(MsgClusterReadError), 0), 0u);
  ASSERT_TRUE(diskLost());
  EXPECT_EQ(systemMenu().greyed,
            (std::vector<bool>{true, false, false, false, false, false, false}));

  faulty::faults.bad.clear();
  answerSave(in("Wedding.avi"));
  answerBox(IDOK);  // every sector was read
  systemCommand(CommandRescueCopy);
  pumpUntil([this] { return allAnswered(); });
  EXPECT_TRUE(allAnswered());
  EXPECT_EQ(boxTexts().back(), messageText(MsgCopyComplete));
  EXPECT_TRUE(bytesOf(in("Wedding.avi")) == bytesOnDisk(info));

  // Another recorder's disk where this one was.
  closeIfOpen(&recorderDisk.device);
  image::Geometry geometry;
  geometry.fat1Sectors = 6;
  ASSERT_EQ(image::DiskImage(image::Series::Other, geometry).save(testDrivePath(1)), 0);
  answerBox(IDOK);
  systemCommand(CommandRecover);
  pumpUntil([this] { return allAnswered(); });
  EXPECT_EQ(boxTexts().back(), messageText(MsgAnotherDisk));
  EXPECT_TRUE(recorderDiskGone());
  EXPECT_EQ(systemMenu().greyed, (std::vector<bool>{true, true, true, true, true, false, false}));
}

}  // namespace

// Names outside the PC's ANSI code page (Cyrillic, Greek and Polish on a Western PC,
// code page 1252) stay whole: in the tree as its own messages read it, in the copied
// files, and in a sample. Two names that the code page would both turn into "????"
// are two files, and no existing-file question is asked.
TEST_F(GuiRecoveryTest, NamesOutsideTheCodePageStayWholeInTheTreeTheCopyAndTheSample) {
  const std::vector<std::string> names = {"Кино", "Лето", "Ταινία", "Łódź źrebię"};
  disk_ = image::DiskImage();
  int films = disk_.addFolder(image::DiskImage::Root, "MEDIA");
  for (size_t i = 0; i < names.size(); ++i)
    disk_.addFile(films, names[i], "avi", 700000 + 1000 * i, {}, 40 + i);
  ASSERT_EQ(start(&disk_, SW_SHOWNORMAL, [] { setShellOpenView(&gShellView); }), 0);
  std::vector<std::string> expected;
  for (const std::string& name : names)
    expected.push_back(name + ".avi");
  for (const std::string& file : expected) {
    HTREEITEM item = treeItem(file);
    ASSERT_NE(item, nullptr) << file;
    EXPECT_EQ(itemText(treeWindow(), item).substr(0, file.size() + 2), "  " + file);
    doubleClick(item);
  }
  EXPECT_EQ(selection.chosenCount, names.size());
  answerBrowse(target_);
  clickMain(ControlCopy);
  EXPECT_TRUE(allAnswered());
  EXPECT_TRUE(boxTexts().empty()) << boxTexts().front();
  for (const std::string& file : expected) {
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(widen(in(file))))) << file;
    EXPECT_TRUE(bytesOf(in(file)) == bytesOnDisk(node(file).info)) << file;
  }
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(widen(target_)))
    files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, names.size());

  // The sample of a file is named after it.
  select("Кино.avi");
  gKeys = {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN};
  ASSERT_TRUE(menuByKey(true));
  pumpUntil([] { return !gShellOpened.empty(); }, 10000);
  ASSERT_EQ(gShellOpened.size(), 1u);
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  EXPECT_EQ(gShellOpened[0], narrow(temp) + "Кино.mpg");
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(widen(gShellOpened[0]))));
  EXPECT_TRUE(boxTexts().empty());
}

namespace {

// The demo disk whose recordings carry Cyrillic, Polish and (the title of three parts)
// Greek, Polish and Cyrillic titles; their files' names in the tree.
constexpr const char* ForeignNews = "0803141930 Новости дня.vro";
constexpr const char* ForeignConcert = "0803161845 Koncert w Łodzi.vro";
constexpr const char* ForeignTitle = "0803152100 Ταινία Łódź Кино";

image::DiskImage foreignDemo() {
  mmedb::Database database = mmedb::demoDatabase(image::DemoLayout);
  database.recordings[0].title = "Новости дня";
  database.recordings[1].title = "Ταινία Łódź Кино";
  database.recordings[2].title = "Koncert w Łodzi";
  return image::demoImage(image::Series::Other, database);
}

}  // namespace

// A title of three parts joined into one file keeps its Greek, Polish and Cyrillic name.
TEST_F(GuiMenuTest, ForeignTitleIsCopiedAsOneFileUnderItsName) {
  disk_ = foreignDemo();
  ASSERT_EQ(start(&disk_), 0);
  const std::string title = std::string(ForeignTitle) + " [3]";
  const std::string joinedName = std::string(ForeignTitle) + ".vro";
  HTREEITEM folder = treeItem(title);
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(itemText(treeWindow(), folder).substr(0, title.size() + 2), "  " + title);
  std::string joined;
  for (const char* part : {".001.vro", ".002.vro", ".003.vro"})
    joined += bytesOnDisk(node(ForeignTitle + std::string(part)).info);
  select(title);
  gKeys = {VK_DOWN, VK_RETURN};  // Copy as one file
  answerBrowse(target_);
  ASSERT_TRUE(menuByKey(true));
  pumpUntil([&] { return allAnswered() && bytesOf(in(joinedName)).size() == joined.size(); });
  EXPECT_TRUE(allAnswered());
  EXPECT_TRUE(boxTexts().empty()) << boxTexts().front();
  EXPECT_TRUE(bytesOf(in(joinedName)) == joined);
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(widen(target_)))
    written.push_back(narrow(entry.path().filename().wstring().c_str()));
  EXPECT_EQ(written, std::vector<std::string>{joinedName});
}

// A rescue copy of files with Cyrillic, Polish and mixed names: the report names each
// copy and its list of unreadable ranges whole, and each list lies beside its copy.
TEST_F(GuiMenuTest, RescueCopyOfForeignNamesReportsAndListsEachWhole) {
  disk_ = foreignDemo();
  ASSERT_EQ(start(&disk_), 0);
  const std::string part = std::string(ForeignTitle) + ".002.vro";
  const std::vector<std::string> files = {ForeignNews, ForeignConcert, part};
  // A part chosen goes into its title's folder.
  const std::vector<std::string> copies = {in(ForeignNews), in(ForeignConcert),
                                           in(std::string(ForeignTitle) + " [3]\\" + part)};
  faulty::install();
  std::vector<std::string> blocks;
  for (size_t i = 0; i < files.size(); ++i) {
    const NodeInfo& info = node(files[i]).info;
    uint64_t sector = 4 + i;
    faulty::addBadSectors(fs1ClusterSector(info.firstCluster) + sector, 2);
    std::string range =
        std::to_string(sector * SectorSize) + "-" + std::to_string((sector + 2) * SectorSize - 1);
    blocks.push_back(copies[i] + "\r\n    " + messageText(MsgUnreadableBytes) + " " +
                     groupedFigure(2 * SectorSize) + "  (" + copies[i] + ".bad)\r\n    " + range +
                     "\r\n");
    doubleClick(treeItem(files[i]));
  }
  ASSERT_EQ(selection.chosenCount, files.size());
  answerBrowse(target_);
  std::string label;
  std::string list;
  std::vector<std::string> cut;
  answerDialogWith(IdRescueReportList, IDCANCEL, [&](HWND report) {
    label = text(GetDlgItem(report, IdRescueReportLabel));
    list = text(GetDlgItem(report, IdRescueReportList));
    for (const std::string& control : cutTexts(report)) {
      if (control.rfind(std::to_string(IdRescueReportList) + ":", 0) != 0) cut.push_back(control);
    }
  });
  systemCommand(CommandRescueCopy);
  pumpUntil([this] { return allAnswered(); }, 30000);
  EXPECT_TRUE(allAnswered());
  EXPECT_EQ(label, messageText(MsgUnreadableSectorsReport));
  EXPECT_TRUE(cut.empty()) << cut.front();
  size_t length = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_NE(list.find(blocks[i]), std::string::npos) << blocks[i] << "\nin\n" << list;
    length += blocks[i].size();
    std::string range = blocks[i].substr(blocks[i].rfind("    ") + 4);
    EXPECT_EQ(bytesOf(copies[i] + ".bad"), range) << copies[i];
    std::string want = bytesOnDisk(node(files[i]).info);
    std::fill_n(want.begin() + static_cast<ptrdiff_t>((4 + i) * SectorSize), 2 * SectorSize, '\0');
    EXPECT_TRUE(bytesOf(copies[i]) == want) << copies[i];
  }
  EXPECT_EQ(list.size(), length);
}
