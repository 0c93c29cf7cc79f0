// The commands beyond the buttons: the tree's context menu (a right click, Shift+F10,
// the menu key), the same commands in the system menu, the joined copy of a title,
// the rescue copy and its report, the recovery window, and the SHA-256 list chosen once.
#include <windows.h>

#include <commctrl.h>
#include <wincrypt.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "app/menu_commands.h"
#include "base/main_window.h"
#include "base/messages.h"
#include "catalogue/node_store.h"
#include "catalogue/selection.h"
#include "copy/manifest.h"
#include "copy/rescue.h"
#include "disk/disk_reopen.h"
#include "disk/fat.h"
#include "disk/recorder_disk.h"
#include "gui/app.h"
#include "platform/system.h"
#include "recover/recovery_window.h"
#include "settings/settings.h"
#include "tests/gui/gui_fixture.h"
#include "tests/support/drives.h"
#include "tests/support/failing_reads.h"
#include "tests/support/image_recovery.h"
#include "tests/support/tree_dump.h"

namespace {

// CALG_SHA_256: the headers name it only from Windows XP SP3's level on.
constexpr ALG_ID Sha256Algorithm = ALG_CLASS_HASH | ALG_TYPE_ANY | 12;

constexpr int MenuCommands[] = {CommandCopyJoined, CommandRescueCopy, CommandRecover,
                                CommandChecksumList};

// A menu as it was open: each item's text and whether it was greyed or ticked.
struct MenuSeen {
  std::vector<std::string> texts;
  std::vector<bool> greyed;
  std::vector<bool> ticked;
  RECT place = {};  // of an open menu's window on the screen
};

std::vector<MenuSeen> gMenus;
std::vector<WPARAM> gKeys;  // pressed in the next menu that opens; none: Escape

BOOL CALLBACK findPopup(HWND window, LPARAM out) {
  char name[16] = {};
  GetClassNameA(window, name, sizeof name);
  if (strcmp(name, "#32768") != 0 || !IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND*>(out) = window;
  return FALSE;
}

HWND popupMenu() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), findPopup, reinterpret_cast<LPARAM>(&found));
  return found;
}

MenuSeen readMenu(HMENU menu) {
  MenuSeen seen;
  int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    if (state & MF_SEPARATOR) continue;
    char text[256] = {};
    GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    seen.texts.push_back(text);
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
  if (!popup || popup == gPopupRead) return;
  gPopupRead = popup;
  auto menu = reinterpret_cast<HMENU>(SendMessageA(popup, MN_GETHMENU, 0, 0));
  gMenus.push_back(readMenu(menu));
  GetWindowRect(popup, &gMenus.back().place);
  std::vector<WPARAM> keys = gKeys.empty() ? std::vector<WPARAM>{VK_ESCAPE} : gKeys;
  gKeys.clear();
  for (WPARAM key : keys) {
    PostMessageA(popup, WM_KEYDOWN, key, 0);
    PostMessageA(popup, WM_KEYUP, key, 0xC0000000);
  }
}

// The menu with the commands' items only (the system menu has its own before them).
MenuSeen commandItems(const MenuSeen& menu) {
  MenuSeen items;
  size_t first = menu.texts.size() - std::size(MenuCommands);
  items.texts.assign(menu.texts.begin() + static_cast<ptrdiff_t>(first), menu.texts.end());
  items.greyed.assign(menu.greyed.begin() + static_cast<ptrdiff_t>(first), menu.greyed.end());
  items.ticked.assign(menu.ticked.begin() + static_cast<ptrdiff_t>(first), menu.ticked.end());
  return items;
}

std::vector<std::string> commandTexts() {
  return {messageText(165), messageText(166), messageText(167), messageText(168)};
}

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
  uint8_t digest[Sha256Size] = {};
  DWORD size = Sha256Size;
  if (CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT) &&
      CryptCreateHash(provider, Sha256Algorithm, 0, 0, &hash)) {
    CryptHashData(hash, reinterpret_cast<const BYTE*>(bytes.data()),
                  static_cast<DWORD>(bytes.size()), 0);
    CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0);
  }
  if (hash) CryptDestroyHash(hash);
  if (provider) CryptReleaseContext(provider, 0);
  return hex(digest);
}

class GuiMenuTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    gMenus.clear();
    gKeys.clear();
    gPopupRead = nullptr;
    menuTimer_ = SetTimer(nullptr, 0, 30, watchMenu);
    target_ = folder();
  }
  void TearDown() override {
    KillTimer(nullptr, menuTimer_);
    GuiTest::TearDown();
  }

  void startDemo() {
    disk_ = image::demoImage(image::Series::Other);
    ASSERT_EQ(start(&disk_), 0);
  }

  static void select(const std::string& name) { TreeView_SelectItem(treeWindow(), treeItem(name)); }

  static const CatalogueNode& node(const std::string& name) {
    return nodeStore.nodes[nodeOfItem(findItem(name))];
  }

  // Waits until the menu that opened has been read and closed.
  static bool menuDone(size_t before) {
    return pumpUntil([before] { return gMenus.size() > before && !popupMenu(); });
  }

  // The context menu from the keyboard: the menu key, or Shift+F10.
  static bool menuByKey(bool menuKey) {
    size_t before = gMenus.size();
    HWND tree = treeWindow();
    SetFocus(tree);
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
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    return done;
  }

  // The context menu from a right click on the item, as the mouse gives it.
  static bool menuByClick(HTREEITEM item) {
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
    PostMessageA(tree, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(point.x, point.y));
    PostMessageA(tree, WM_RBUTTONUP, 0, MAKELPARAM(point.x, point.y));
    return menuDone(before);
  }

  // The system menu's commands as the main window brings them up to date.
  static MenuSeen systemMenu() {
    HMENU menu = GetSystemMenu(mainWindow(), FALSE);
    SendMessageA(mainWindow(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                 MAKELPARAM(0, TRUE));
    return commandItems(readMenu(menu));
  }

  static void systemCommand(int id) {
    PostMessageA(mainWindow(), WM_SYSCOMMAND, static_cast<WPARAM>(id), 0);
    pumpUntil([] { return false; }, 200);
  }

  std::string in(const std::string& name) const { return target_ + "\\" + name; }

  image::DiskImage disk_;
  std::string target_;
  UINT_PTR menuTimer_ = 0;
};

TEST_F(GuiMenuTest, ContextMenuOpensByRightClickAndByKeyAndGreysWhatDoesNotApply) {
  startDemo();
  const std::vector<std::string> texts = commandTexts();
  struct Case {
    const char* item;
    std::vector<bool> greyed;  // join, rescue, recover, checksum list
  };
  const Case cases[] = {
      {"0803152100 Film night [3]", {false, false, false, false}},
      {"Wedding.avi", {true, false, false, false}},
      {"Music", {true, false, false, false}},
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
      EXPECT_EQ(menu.ticked, (std::vector<bool>{false, false, false, false}));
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
  EXPECT_EQ(menu.greyed, (std::vector<bool>{true, false, false, false}));
  select("0803152100 Film night [3]");
  EXPECT_EQ(systemMenu().greyed, (std::vector<bool>{false, false, false, false}));
  // While a copy runs nothing is offered.
  mainMayClose = false;
  EXPECT_EQ(systemMenu().greyed, (std::vector<bool>{true, true, true, true}));
  mainMayClose = true;
}

TEST_F(GuiMenuTest, SystemMenuGreysTheDiskCommandsWithoutADisk) {
  answerBox(IDOK);  // message 20: no recorder disk
  ASSERT_EQ(start(nullptr), 0);
  MenuSeen menu = systemMenu();
  EXPECT_EQ(menu.greyed, (std::vector<bool>{true, true, true, false}));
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
  pumpUntil(
      [this] { return allAnswered() && std::filesystem::exists(in("0803152100 Film night.vro")); });
  EXPECT_TRUE(allAnswered());
  std::string joined;
  for (const char* part : {"0803152100 Film night.001.vro", "0803152100 Film night.002.vro",
                           "0803152100 Film night.003.vro"})
    joined += bytesOnDisk(node(part).info);
  pumpUntil(
      [this, &joined] { return bytesOf(in("0803152100 Film night.vro")).size() == joined.size(); });
  EXPECT_TRUE(bytesOf(in("0803152100 Film night.vro")) == joined);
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
  answerDialogWith(RescueReportList, IDCANCEL, [&](HWND report) {
    label = text(GetDlgItem(report, RescueReportLabel));
    list = text(GetDlgItem(report, RescueReportList));
    // The list scrolls; the label must show whole.
    for (const std::string& control : cutTexts(report)) {
      if (control.rfind(std::to_string(RescueReportList) + ":", 0) != 0) cut.push_back(control);
    }
  });
  systemCommand(CommandRescueCopy);
  pumpUntil([this] { return allAnswered(); });
  EXPECT_TRUE(allAnswered());
  EXPECT_EQ(label, messageText(170));
  EXPECT_TRUE(cut.empty()) << cut.front();
  std::string first = std::to_string(LargeClusterSize + 4 * SectorSize);
  std::string last = std::to_string(LargeClusterSize + 7 * SectorSize - 1);
  EXPECT_EQ(list, in("Wedding.avi") + "\r\n    " + messageText(171) + " 1 536  (" +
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
  EXPECT_EQ(boxTexts(), std::vector<std::string>{messageText(172)});
  EXPECT_TRUE(std::filesystem::exists(in("Wedding.avi")));
  EXPECT_EQ(selection.chosenCount, 0u);
}

TEST_F(GuiMenuTest, ChecksumListIsChosenOnceAndEveryCopyAddsToIt) {
  startDemo();
  // The platform's hash gives the known digest of "abc".
  EXPECT_EQ(sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  systemCommand(CommandChecksumList);
  EXPECT_TRUE(systemMenu().ticked[3]);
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
  EXPECT_FALSE(systemMenu().ticked[3]);
  std::string list = bytesOf(in(ChecksumListName));
  select("0803161845 Concert.vro");
  answerSave(in("Concert.vro"));
  clickMain(ControlCopy);
  EXPECT_EQ(bytesOf(in(ChecksumListName)), list);
}

class GuiRecoveryTest : public GuiMenuTest {
 protected:
  static bool isRecoveryWindow(HWND dialog) {
    return hasControl(dialog, RecoveryListView) && IsWindowEnabled(dialog);
  }

  static std::string cell(HWND list, int row, int column) {
    char text[512] = {};
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return text;
  }

  static std::string heading(HWND list, int column) {
    char text[256] = {};
    LVCOLUMNA query = {};
    query.mask = LVCF_TEXT;
    query.pszText = text;
    query.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETCOLUMNA, static_cast<WPARAM>(column),
                 reinterpret_cast<LPARAM>(&query));
    return text;
  }

  // Whether the column is wide enough for its heading and every cell.
  static bool columnFits(HWND list, int column) {
    int width = ListView_GetColumnWidth(list, column);
    int need = static_cast<int>(SendMessageA(
        list, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(heading(list, column).c_str())));
    for (int row = 0; row < ListView_GetItemCount(list); ++row) {
      int cellWidth = static_cast<int>(SendMessageA(
          list, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(cell(list, row, column).c_str())));
      need = std::max(need, cellWidth);
    }
    return width >= need;
  }

  static int rowOf(HWND list, const std::string& name) {
    for (int row = 0; row < ListView_GetItemCount(list); ++row) {
      if (cell(list, row, 0) == name) return row;
    }
    return -1;
  }

  image::RecoveryLayout layout_;
};

TEST_F(GuiRecoveryTest, FoundRecordingsAreListedTickedCopiedAndSaved) {
  disk_ = image::recoveryImage(image::packStreams(), &layout_);
  ASSERT_EQ(start(&disk_), 0);
  const std::string film = "0803152015 Film night.vro";
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> headings;
  std::vector<std::string> cut;
  std::string search;
  bool fits = true;
  int columns = 0;
  // The window: read, the film ticked, Copy.
  answer(isRecoveryWindow, [&](HWND window) {
    HWND list = GetDlgItem(window, RecoveryListView);
    columns = Header_GetItemCount(ListView_GetHeader(list));
    for (int column = 0; column < columns; ++column) {
      headings.push_back(heading(list, column));
      fits = fits && columnFits(list, column);
    }
    for (int row = 0; row < ListView_GetItemCount(list); ++row) {
      std::vector<std::string> cells;
      for (int column = 0; column < columns; ++column)
        cells.push_back(cell(list, row, column));
      rows.push_back(cells);
    }
    search = text(GetDlgItem(window, RecoverySearchLabel));
    cut = cutTexts(window);
    ListView_SetCheckState(list, rowOf(list, film), TRUE);
    answerAgain(window);
    postCommand(window, RecoveryCopy);
  });
  answerBrowse(target_);
  // Back in the window once the copy is written: Save list.
  answer([&](HWND window) { return isRecoveryWindow(window) && std::filesystem::exists(in(film)); },
         [](HWND window) {
           // The copy's dialogs, owned by the main window, left it disabled.
           EXPECT_FALSE(IsWindowEnabled(mainWindow()));
           answerAgain(window);
           postCommand(window, RecoverySaveList);
         });
  answerSave(in("found.txt"));
  answer(
      [&](HWND window) {
        return isRecoveryWindow(window) && std::filesystem::exists(in("found.txt"));
      },
      [](HWND window) { postCommand(window, RecoveryClose); });
  // Through the context menu: its third item.
  select("MEDIA");
  gKeys = {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN};
  ASSERT_TRUE(menuByKey(true));
  pumpUntil([this] { return allAnswered(); }, 30000);
  EXPECT_TRUE(allAnswered());
  EXPECT_TRUE(boxTexts().empty()) << boxTexts().front();

  ASSERT_EQ(columns, RecoveryColumnCount);
  for (int column = 0; column < columns; ++column)
    EXPECT_EQ(headings[static_cast<size_t>(column)], messageText(recoveryColumnMessage(column)));
  EXPECT_TRUE(fits);
  EXPECT_TRUE(cut.empty()) << cut.front();
  // Four recordings and a stray cluster of packs.
  ASSERT_EQ(rows.size(), 5u);
  std::set<std::string> names;
  for (const auto& row : rows)
    names.insert(row[0]);
  EXPECT_EQ(names.count(film), 1u);
  EXPECT_EQ(names.count("CCCC00000000000000.vro"), 1u);
  for (const auto& row : rows) {
    if (row[0] == film) {
      EXPECT_EQ(row, (std::vector<std::string>{film, "2 712 552", "2 712 552", row[3],
                                               messageText(180), messageText(182)}));
    }
  }
  EXPECT_EQ(search.rfind(messageText(190), 0), 0u) << search;

  // Only the ticked recording was written, whole; the list as the command writes it.
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(target_))
    written.push_back(entry.path().filename().string());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{film, "found.txt"}));
  image::RecoveryStreams streams = image::packStreams();
  EXPECT_TRUE(bytesOf(in(film)) ==
              std::string(streams.contiguous.begin(), streams.contiguous.end()));
  std::string list = bytesOf(in("found.txt"));
  EXPECT_NE(list.find(film), std::string::npos);
  EXPECT_NE(list.find("\r\n"), std::string::npos);
  EXPECT_TRUE(IsWindowEnabled(mainWindow()));
}

TEST_F(GuiRecoveryTest, NothingTickedIsToldAndNothingIsCopied) {
  disk_ = image::recoveryImage(image::packStreams(), &layout_);
  ASSERT_EQ(start(&disk_), 0);
  answer(isRecoveryWindow, [](HWND window) {
    answerAgain(window);
    postCommand(window, RecoveryCopy);
  });
  answerBox(IDOK);
  answer(isRecoveryWindow, [](HWND window) { postCommand(window, RecoveryClose); });
  PostMessageA(mainWindow(), WM_COMMAND, CommandRecover, 0);
  pumpUntil([this] { return allAnswered(); }, 30000);
  EXPECT_TRUE(allAnswered());
  EXPECT_EQ(boxTexts(), std::vector<std::string>{messageText(189)});
  EXPECT_TRUE(std::filesystem::is_empty(target_));
}

TEST_F(GuiRecoveryTest, DiskWithoutDeletedRecordingsSaysSo) {
  startDemo();
  answerBox(IDOK);
  systemCommand(CommandRecover);
  pumpUntil([this] { return allAnswered(); }, 30000);
  EXPECT_EQ(boxTexts(), std::vector<std::string>{messageText(188)});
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
  EXPECT_EQ(systemMenu().texts[1], messageText(196));
  select("Music");
  gKeys = {VK_DOWN, VK_DOWN, VK_RETURN};  // the second item: the rescue copy
  answerSave(in("Wedding.avi"));
  answerBox(IDOK);  // every sector was read
  ASSERT_TRUE(menuByClick(treeItem("Wedding.avi")));
  EXPECT_EQ(gMenus.back().texts[1], messageText(166));
  pumpUntil([this] { return allAnswered(); });
  EXPECT_TRUE(allAnswered());
  EXPECT_EQ(boxTexts(), std::vector<std::string>{messageText(172)});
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
  EXPECT_TRUE(menu.greyed[3]);
  EXPECT_FALSE(menu.ticked[3]);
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
  const std::string name =
      GetACP() == 1251 ? "\xD0\xA4\xD0\xB8\xD0\xBB\xD1\x8C\xD0\xBC" : "Caf\xC3\xA9";
  disk_ = image::DiskImage();
  disk_.addFile(disk_.addFolder(image::DiskImage::Root, "MEDIA"), name, "avi", 3000, {}, 77);
  ASSERT_EQ(start(&disk_), 0);
  char narrow[64] = {};
  ASSERT_EQ(sys.fromUtf8((name + ".avi").c_str(), narrow, sizeof narrow), 0);
  systemCommand(CommandChecksumList);
  // The tree's item of the file.
  std::string item;
  for (const std::string& line : treeNames()) {
    if (line.size() > strlen(narrow) &&
        line.compare(line.size() - strlen(narrow), std::string::npos, narrow) == 0)
      item = line.substr(line.find_first_not_of(' '));
  }
  ASSERT_FALSE(item.empty());
  select(item);
  answerSave(in(narrow));
  clickMain(ControlCopy);
  EXPECT_TRUE(allAnswered());
  EXPECT_EQ(bytesOf(in(ChecksumListName)), sha256(bytesOf(in(narrow))) + "  " + name + ".avi\n");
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
  EXPECT_EQ(boxTexts()[0].rfind(messageText(10), 0), 0u);
  ASSERT_TRUE(diskLost());
  EXPECT_EQ(systemMenu().greyed, (std::vector<bool>{true, false, false, false}));

  faulty::faults.bad.clear();
  answerSave(in("Wedding.avi"));
  answerBox(IDOK);  // every sector was read
  systemCommand(CommandRescueCopy);
  pumpUntil([this] { return allAnswered(); });
  EXPECT_TRUE(allAnswered());
  EXPECT_EQ(boxTexts().back(), messageText(172));
  EXPECT_TRUE(bytesOf(in("Wedding.avi")) == bytesOnDisk(info));

  // Another recorder's disk where this one was.
  closeIfOpen(&recorderDisk.device);
  image::Geometry geometry;
  geometry.fat1Sectors = 6;
  ASSERT_EQ(image::DiskImage(image::Series::Other, geometry).save(testDrivePath(1)), 0);
  answerBox(IDOK);
  systemCommand(CommandRecover);
  pumpUntil([this] { return allAnswered(); });
  EXPECT_EQ(boxTexts().back(), messageText(194));
  EXPECT_TRUE(recorderDiskGone());
  EXPECT_EQ(systemMenu().greyed, (std::vector<bool>{true, true, true, false}));
}

}  // namespace
