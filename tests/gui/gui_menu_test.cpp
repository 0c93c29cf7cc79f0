// The commands beyond the buttons: the tree's context menu (a right click, Shift+F10,
// the menu key), the same commands in the system menu, the joined copy of a title,
// the rescue copy and its report, the recovery window, and the SHA-256 list chosen once.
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
#include "base/disk_image_messages.h"
#include "base/main_view.h"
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
#include "gui/main_window.h"
#include "gui/control_ids.h"
#include "gui/recovery_controls.h"
#include "platform/system.h"
#include "settings/settings.h"
#include "settings/window_layout.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/progress_controls.h"
#include "tests/support/drives.h"
#include "tests/support/failing_reads.h"
#include "tests/support/image_recovery.h"
#include "tests/support/image_streams.h"
#include "tests/support/mmedb_builder.h"
#include "tests/support/tree_dump.h"

namespace {

// CALG_SHA_256: the headers name it only from Windows XP SP3's level on.
constexpr ALG_ID Sha256Algorithm = ALG_CLASS_HASH | ALG_TYPE_ANY | 12;

constexpr int MenuCommands[] = {CommandCopyJoined,  CommandRescueCopy, CommandRecover,
                                CommandPlaySample,  CommandMakeImage,  CommandOpenImage,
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
    wchar_t text[256] = {};
    GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
    seen.texts.push_back(narrow(text));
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
  return {messageText(165),
          messageText(166),
          messageText(167),
          messageText(201),
          messageText(MsgMakeImageCommand),
          messageText(MsgOpenImageCommand),
          messageText(168)};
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

// The progress dialogs that ended: the window that owned each and whether that window
// was enabled as the dialog went (a disabled owner lets the system activate another
// program's window).
struct ProgressEnd {
  HWND owner;
  bool ownerEnabled;
};
std::vector<ProgressEnd> gProgressEnds;
HHOOK gWindowHook = nullptr;

LRESULT CALLBACK watchProgress(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_DESTROYWND) {
    auto window = reinterpret_cast<HWND>(wParam);
    if (isCopyProgress(window)) {
      HWND owner = GetWindow(window, GW_OWNER);
      gProgressEnds.push_back({owner, owner && IsWindowEnabled(owner)});
    }
  }
  return CallNextHookEx(gWindowHook, code, wParam, lParam);
}

// The main window enabled while the recovery window is open over it: a box or dialog
// that the main window owned gave it back its input when it ended. Counted, and undone
// so that the test goes on as the user would find the windows.
int gMainEnabledUnderRecovery = 0;
HHOOK gEnableHook = nullptr;
HWND gRecoveryOpen = nullptr;

LRESULT CALLBACK watchEnable(int code, WPARAM wParam, LPARAM lParam) {
  const auto* sent = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
  if (code == HC_ACTION && sent->message == WM_ENABLE && sent->wParam && gRecoveryOpen &&
      IsWindow(gRecoveryOpen) && sent->hwnd == app.mainWindow) {
    ++gMainEnabledUnderRecovery;
    EnableWindow(app.mainWindow, FALSE);
  }
  return CallNextHookEx(gEnableHook, code, wParam, lParam);
}

// The shell's opening of a sample or a folder, as the tests see it.
std::vector<std::string> gShellOpened;
int recordShellOpen(const char* path) {
  gShellOpened.push_back(path);
  return 0;
}
const ShellOpenView gShellView = {recordShellOpen};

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
    // The pointer left by an earlier click must not rest on the menu that opens: an item
    // under it starts highlighted, and the keys would count from there.
    SetCursorPos(0, 0);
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
  answerBox(IDOK);  // message 20: no recorder disk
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

class GuiRecoveryTest : public GuiMenuTest {
 protected:
  void SetUp() override {
    GuiMenuTest::SetUp();
    gProgressEnds.clear();
    gShellOpened.clear();
    gWindowHook = SetWindowsHookExA(WH_CBT, watchProgress, nullptr, GetCurrentThreadId());
    gMainEnabledUnderRecovery = 0;
    gRecoveryOpen = nullptr;
    gEnableHook = SetWindowsHookExA(WH_CALLWNDPROCRET, watchEnable, nullptr, GetCurrentThreadId());
  }
  void TearDown() override {
    UnhookWindowsHookEx(gEnableHook);
    gRecoveryOpen = nullptr;
    UnhookWindowsHookEx(gWindowHook);
    GuiMenuTest::TearDown();
  }

  // The recovery disk, the shell's opening recorded.
  void startRecovery() {
    disk_ = image::recoveryImage(image::packStreams(), &layout_);
    ASSERT_EQ(start(&disk_, SW_SHOWNORMAL, [] { setShellOpenView(&gShellView); }), 0);
  }

  // The window when it takes commands: no command of its own runs.
  static bool isRecoveryWindow(HWND dialog) {
    return hasControl(dialog, RecoveryListView) && IsWindowEnabled(dialog) &&
           IsWindowEnabled(GetDlgItem(dialog, RecoveryCopy));
  }

  static std::string cell(HWND list, int row, int column) {
    wchar_t text[512] = {};
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 512;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return narrow(text);
  }

  static std::string heading(HWND list, int column) {
    wchar_t text[256] = {};
    LVCOLUMNW query = {};
    query.mask = LVCF_TEXT;
    query.pszText = text;
    query.cchTextMax = 256;
    SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(column),
                 reinterpret_cast<LPARAM>(&query));
    return narrow(text);
  }

  // Whether the column is wide enough for its heading and every cell.
  static bool columnFits(HWND list, int column) {
    int width = ListView_GetColumnWidth(list, column);
    int need = static_cast<int>(
        SendMessageW(list, LVM_GETSTRINGWIDTHW, 0,
                     reinterpret_cast<LPARAM>(widen(heading(list, column)).c_str())));
    for (int row = 0; row < ListView_GetItemCount(list); ++row) {
      int cellWidth = static_cast<int>(
          SendMessageW(list, LVM_GETSTRINGWIDTHW, 0,
                       reinterpret_cast<LPARAM>(widen(cell(list, row, column)).c_str())));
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

  // The item of the kept list that a row shows.
  static size_t itemOf(HWND list, int row) {
    LVITEMW query = {};
    query.mask = LVIF_PARAM;
    query.iItem = row;
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
    return static_cast<size_t>(query.lParam);
  }

  static std::vector<std::string> names(HWND list) {
    std::vector<std::string> all;
    for (int row = 0; row < ListView_GetItemCount(list); ++row)
      all.push_back(cell(list, row, RecoveryColumnName));
    return all;
  }

  // The names in the engine's order of the column.
  static std::vector<std::string> engineOrder(int column, bool descending) {
    std::vector<std::string> all;
    const RecoveryList& list = *keptRecoveries();
    for (size_t index : sortedRecoveries(list, column, descending))
      all.push_back(recoveredName(list.items[index]));
    return all;
  }

  static std::vector<size_t> ticked(HWND list) {
    std::vector<size_t> items;
    for (int row = 0; row < ListView_GetItemCount(list); ++row) {
      if (ListView_GetCheckState(list, row)) items.push_back(itemOf(list, row));
    }
    std::sort(items.begin(), items.end());
    return items;
  }

  static int headingFormat(HWND list, int column) {
    HDITEMW item = {};
    item.mask = HDI_FORMAT;
    SendMessageW(ListView_GetHeader(list), HDM_GETITEMW, static_cast<WPARAM>(column),
                 reinterpret_cast<LPARAM>(&item));
    return item.fmt;
  }

  // A click on a column's heading, as the mouse gives it.
  static void clickHeading(HWND list, int column) {
    HWND header = ListView_GetHeader(list);
    RECT rect = {};
    Header_GetItemRect(header, column, &rect);
    LPARAM at = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    PostMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(header, WM_LBUTTONUP, 0, at);
  }

  // A key pressed in the list, Ctrl held or not.
  static void key(HWND list, WPARAM code, bool control = false) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = control ? 0x80 : 0;
    SetKeyboardState(keys);
    SendMessageA(list, WM_KEYDOWN, code, 1);
    if (code == VK_SPACE) SendMessageA(list, WM_CHAR, ' ', 1);
    SendMessageA(list, WM_KEYUP, code, 0xC0000001);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
  }

  // The list's context menu from the menu key, with the keys given pressed in it.
  static bool listMenu(HWND list, std::vector<WPARAM> keys) {
    size_t before = gMenus.size();
    gKeys = std::move(keys);
    PostMessageA(list, WM_KEYDOWN, VK_APPS, 0x015D0001);
    return menuDone(before);
  }

  static std::string tickedLine(HWND window) {
    return text(GetDlgItem(window, RecoveryTickedLabel));
  }

  // Opens the window through the system menu once the answers are set.
  void openRecovery() {
    PostMessageA(mainWindow(), WM_COMMAND, CommandRecover, 0);
    pumpUntil([this] { return allAnswered(); }, 30000);
    EXPECT_TRUE(allAnswered());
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
  answerBox(IDNO);  // the summary: the folder is not opened
  // Back in the window once the copy is written: Save list.
  answer([&](HWND window) { return isRecoveryWindow(window) && std::filesystem::exists(in(film)); },
         [](HWND window) {
           // The main window stays disabled under the window that is open over it.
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
  ASSERT_EQ(boxTexts().size(), 1u);
  EXPECT_EQ(boxTexts()[0].rfind(messageText(RecoveryMessageCopied), 0), 0u) << boxTexts()[0];

  ASSERT_EQ(columns, RecoveryColumnCount);
  for (int column = 0; column < columns; ++column)
    // Each heading ends with a blank that gives its last letter room.
    EXPECT_EQ(headings[static_cast<size_t>(column)],
              std::string(messageText(recoveryColumnMessage(column))) + " ");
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
      EXPECT_EQ(row, (std::vector<std::string>{film, row[1], "2 712 552", "2 712 552", row[4],
                                               messageText(180), "0", messageText(182)}));
      EXPECT_NE(row[1], "-");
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

TEST_F(GuiRecoveryTest, ColumnsSortByTheirValuesAndRowsKeepTheirItemsAndTicks) {
  startRecovery();
  const std::string film = "0803152015 Film night.vro";
  std::vector<std::vector<std::string>> orders;
  std::vector<int> formats;
  bool filmTicked = true;
  answer(isRecoveryWindow, [&](HWND window) {
    HWND list = GetDlgItem(window, RecoveryListView);
    ListView_SetCheckState(list, rowOf(list, film), TRUE);
    const struct {
      int column;
      bool descending;
    } clicks[] = {{RecoveryColumnFound, false},
                  {RecoveryColumnFound, true},
                  {RecoveryColumnDate, false},
                  {RecoveryColumnName, false}};
    for (const auto& click : clicks) {
      clickHeading(list, click.column);
      int arrow = click.descending ? HDF_SORTDOWN : HDF_SORTUP;
      pumpUntil([&] { return (headingFormat(list, click.column) & arrow) != 0; }, 5000);
      formats.push_back(headingFormat(list, click.column) & (HDF_SORTUP | HDF_SORTDOWN));
      orders.push_back(names(list));
      EXPECT_EQ(names(list), engineOrder(click.column, click.descending)) << click.column;
      filmTicked = filmTicked && ListView_GetCheckState(list, rowOf(list, film));
      EXPECT_EQ(ticked(list).size(), 1u);
    }
    postCommand(window, RecoveryClose);
  });
  openRecovery();
  EXPECT_EQ(formats, (std::vector<int>{HDF_SORTUP, HDF_SORTDOWN, HDF_SORTUP, HDF_SORTUP}));
  ASSERT_EQ(orders.size(), 4u);
  // Rising then falling: the sizes of the list differ, so the orders do.
  EXPECT_NE(orders[0], orders[1]);
  EXPECT_TRUE(filmTicked);
}

TEST_F(GuiRecoveryTest, RowsAreTickedByMenuKeysAndDoubleClickAndTheLineCountsThem) {
  startRecovery();
  size_t all = 0;
  std::vector<std::string> lines;
  std::vector<std::vector<size_t>> steps;
  answer(isRecoveryWindow, [&](HWND window) {
    HWND list = GetDlgItem(window, RecoveryListView);
    all = static_cast<size_t>(ListView_GetItemCount(list));
    auto settle = [&](size_t count) {
      pumpUntil(
          [&] {
            return ticked(list).size() == count &&
                   tickedLine(window) == recoveryTickedLine(ticked(list));
          },
          5000);
      steps.push_back(ticked(list));
      lines.push_back(tickedLine(window));
    };
    settle(0);
    SetFocus(list);
    // The menu's first item: Tick all; its second: Tick none.
    ASSERT_TRUE(listMenu(list, {VK_DOWN, VK_RETURN}));
    settle(all);
    ASSERT_TRUE(listMenu(list, {VK_DOWN, VK_DOWN, VK_RETURN}));
    settle(0);
    // Two rows selected, Tick the selected.
    ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(list, 2, LVIS_SELECTED, LVIS_SELECTED);
    ASSERT_TRUE(listMenu(list, {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}));
    settle(2);
    // Ctrl+A selects every row, Space ticks them all, Space again unticks them.
    key(list, VK_SPACE);
    settle(0);
    key(list, 'A', true);
    EXPECT_EQ(ListView_GetSelectedCount(list), all);
    key(list, VK_SPACE);
    settle(all);
    key(list, VK_SPACE);
    settle(0);
    // A double click on a row's name ticks it.
    RECT rect = {};
    ListView_GetItemRect(list, 1, &rect, LVIR_LABEL);
    LPARAM at = MAKELPARAM(rect.left + 10, (rect.top + rect.bottom) / 2);
    PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(list, WM_LBUTTONUP, 0, at);
    PostMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    PostMessageA(list, WM_LBUTTONUP, 0, at);
    settle(1);
    EXPECT_EQ(steps.back(), std::vector<size_t>{itemOf(list, 1)});
    postCommand(window, RecoveryClose);
  });
  openRecovery();
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(all, 5u);
  const RecoveryList& list = *keptRecoveries();
  uint64_t bytes = 0;
  for (const RecoveredItem& item : list.items)
    bytes += item.info.size;
  // No copy chose a folder yet: counts and bytes only.
  EXPECT_EQ(lines[1], recoveryTickedLine({0, 1, 2, 3, 4}));
  EXPECT_NE(lines[1].find(groupedFigure(bytes)), std::string::npos) << lines[1];
  EXPECT_EQ(lines[0], std::string(messageText(RecoveryMessageTicked)) + " 0, 0 " + messageText(47));
}

TEST_F(GuiRecoveryTest, ItsBoxesDialogsAndProgressAreOwnedByItAndItIsEnabledAsProgressEnds) {
  startRecovery();
  const std::string film = "0803152015 Film night.vro";
  HWND recovery = nullptr;
  size_t searchEnds = 0;
  answer(isRecoveryWindow, [&](HWND window) {
    recovery = window;
    gRecoveryOpen = window;
    searchEnds = gProgressEnds.size();
    answerAgain(window);
    postCommand(window, RecoveryCopy);  // nothing ticked
  });
  answerBox(IDOK);
  answer(isRecoveryWindow, [&](HWND window) {
    HWND list = GetDlgItem(window, RecoveryListView);
    ListView_SetCheckState(list, rowOf(list, film), TRUE);
    answerAgain(window);
    postCommand(window, RecoveryCopy);
  });
  answerBrowse(target_);
  answerBox(IDNO);  // the summary
  answer([&](HWND window) { return isRecoveryWindow(window) && std::filesystem::exists(in(film)); },
         [](HWND window) {
           answerAgain(window);
           postCommand(window, RecoverySaveList);
         });
  answerSave(in("found.txt"));
  answer(
      [&](HWND window) {
        return isRecoveryWindow(window) && std::filesystem::exists(in("found.txt"));
      },
      [](HWND window) {
        // Its own end gives the main window back.
        gRecoveryOpen = nullptr;
        postCommand(window, RecoveryClose);
      });
  openRecovery();
  ASSERT_NE(recovery, nullptr);
  // The window is the main window's; all that opened from it is its own.
  std::vector<DialogSeen> dialogs = seen();
  ASSERT_GE(dialogs.size(), 5u);
  EXPECT_EQ(dialogs[0].owner, mainWindow());
  for (size_t i = 1; i < dialogs.size(); ++i) {
    if (dialogs[i].owner == mainWindow() && dialogs[i].caption == dialogs[0].caption) continue;
    EXPECT_EQ(dialogs[i].owner, recovery) << dialogs[i].caption << ": " << dialogs[i].text;
  }
  // The main window stayed disabled under it throughout.
  EXPECT_EQ(gMainEnabledUnderRecovery, 0);
  // The copy's progress ended with its owner, the window, enabled again.
  ASSERT_GT(gProgressEnds.size(), searchEnds);
  for (size_t i = searchEnds; i < gProgressEnds.size(); ++i) {
    EXPECT_EQ(gProgressEnds[i].owner, recovery);
    EXPECT_TRUE(gProgressEnds[i].ownerEnabled);
  }
}

TEST_F(GuiRecoveryTest, SaveListAsksBeforeItReplacesAFile) {
  startRecovery();
  {
    std::ofstream kept(in("found.txt"), std::ios::binary);
    kept << "the user's own file";
  }
  HWND saveDialog = nullptr;
  std::string question;
  answer(isRecoveryWindow, [](HWND window) {
    answerAgain(window);
    postCommand(window, RecoverySaveList);
  });
  answerSave(in("found.txt"), [&](HWND dialog) { saveDialog = dialog; });
  // The save dialog's own question: No keeps the file, and the dialog is cancelled. A
  // window back without a question has replaced the file: it is closed.
  answer([](HWND dialog) { return isMessageBox(dialog) || isRecoveryWindow(dialog); },
         [&](HWND dialog) {
           if (!isMessageBox(dialog)) {
             postCommand(dialog, RecoveryClose);
             return;
           }
           question = text(GetDlgItem(dialog, 0xFFFF));
           answerAgain(saveDialog);
           postCommand(dialog, IDNO);
           answer([&](HWND again) { return again == saveDialog; },
                  [](HWND again) { postCommand(again, IDCANCEL); });
           answer(isRecoveryWindow, [](HWND window) { postCommand(window, RecoveryClose); });
         });
  openRecovery();
  EXPECT_FALSE(question.empty());
  EXPECT_EQ(bytesOf(in("found.txt")), "the user's own file");
}

TEST_F(GuiRecoveryTest, TheSearchIsKeptAndSearchAgainSearchesAnew) {
  startRecovery();
  size_t rows = 0;
  answer(isRecoveryWindow, [](HWND window) { postCommand(window, RecoveryClose); });
  openRecovery();
  size_t searched = gProgressEnds.size();
  EXPECT_EQ(searched, 1u);
  // Opened again: the kept list at once; Search again reads the disk once more.
  answer(isRecoveryWindow, [&](HWND window) {
    EXPECT_EQ(gProgressEnds.size(), searched);
    answerAgain(window);
    postCommand(window, RecoverySearchAgain);
  });
  answer([&](HWND window) { return isRecoveryWindow(window) && gProgressEnds.size() > searched; },
         [&](HWND window) {
           rows = static_cast<size_t>(ListView_GetItemCount(GetDlgItem(window, RecoveryListView)));
           postCommand(window, RecoveryClose);
         });
  openRecovery();
  EXPECT_EQ(gProgressEnds.size(), searched + 1);
  EXPECT_EQ(rows, 5u);
  EXPECT_TRUE(boxTexts().empty());
}

TEST_F(GuiRecoveryTest, SampleOfTheSelectedRecordingGoesToThePlayer) {
  startRecovery();
  const std::string film = "0803152015 Film night.vro";
  answer(isRecoveryWindow, [&](HWND window) {
    HWND list = GetDlgItem(window, RecoveryListView);
    int row = rowOf(list, film);
    ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    answerAgain(window);
    postCommand(window, RecoveryPlaySample);
  });
  answer([](HWND window) { return isRecoveryWindow(window) && gShellOpened.size() == 1; },
         [&](HWND window) {
           answerAgain(window);
           // The same from the list's menu: its last item.
           HWND list = GetDlgItem(window, RecoveryListView);
           SetFocus(list);
           EXPECT_TRUE(listMenu(list, {VK_UP, VK_RETURN}));
         });
  answer([](HWND window) { return isRecoveryWindow(window) && gShellOpened.size() == 2; },
         [](HWND window) { postCommand(window, RecoveryClose); });
  openRecovery();
  ASSERT_EQ(gShellOpened.size(), 2u);
  char temp[MAX_PATH] = {};
  GetTempPathA(sizeof temp, temp);
  std::string expected = std::string(temp) + "0803152015 Film night.mpg";
  EXPECT_EQ(gShellOpened[0], expected);
  EXPECT_EQ(gShellOpened[1], std::string(temp) + "0803152015 Film night.001.mpg");
  image::RecoveryStreams streams = image::packStreams();
  EXPECT_TRUE(bytesOf(gShellOpened[0]) ==
              std::string(streams.contiguous.begin(), streams.contiguous.end()));
  EXPECT_TRUE(boxTexts().empty());
  // The program's end deletes its samples.
  stop();
  EXPECT_FALSE(std::filesystem::exists(gShellOpened[0]));
  EXPECT_FALSE(std::filesystem::exists(gShellOpened[1]));
}

TEST_F(GuiRecoveryTest, ResizedWindowGrowsItsListAndOpensAgainAsItWasLeft) {
  startRecovery();
  RECT before = {}, after = {}, listBefore = {}, listAfter = {}, closeBefore = {}, closeAfter = {},
       copyBefore = {}, copyAfter = {};
  SIZE reopened = {};
  int width = 0;
  answer(isRecoveryWindow, [&](HWND window) {
    HWND list = GetDlgItem(window, RecoveryListView);
    GetWindowRect(window, &before);
    GetWindowRect(list, &listBefore);
    GetWindowRect(GetDlgItem(window, RecoveryClose), &closeBefore);
    GetWindowRect(GetDlgItem(window, RecoveryCopy), &copyBefore);
    SetWindowPos(window, nullptr, 0, 0, before.right - before.left + 200,
                 before.bottom - before.top + 150, SWP_NOMOVE | SWP_NOZORDER);
    ListView_SetColumnWidth(list, RecoveryColumnName, 333);
    GetWindowRect(window, &after);
    GetWindowRect(list, &listAfter);
    GetWindowRect(GetDlgItem(window, RecoveryClose), &closeAfter);
    GetWindowRect(GetDlgItem(window, RecoveryCopy), &copyAfter);
    // No smaller than its template.
    SetWindowPos(window, nullptr, 0, 0, 50, 50, SWP_NOMOVE | SWP_NOZORDER);
    RECT small = {};
    GetWindowRect(window, &small);
    EXPECT_EQ(small.right - small.left, before.right - before.left);
    SetWindowPos(window, nullptr, 0, 0, after.right - after.left, after.bottom - after.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    postCommand(window, RecoveryClose);
  });
  openRecovery();
  EXPECT_EQ(listAfter.right - listAfter.left, listBefore.right - listBefore.left + 200);
  EXPECT_EQ(listAfter.bottom - listAfter.top, listBefore.bottom - listBefore.top + 150);
  EXPECT_EQ(closeAfter.left - after.left, closeBefore.left - before.left + 200);
  EXPECT_EQ(closeAfter.top - after.top, closeBefore.top - before.top + 150);
  EXPECT_EQ(copyAfter.left - after.left, copyBefore.left - before.left);
  EXPECT_EQ(copyAfter.top - after.top, copyBefore.top - before.top + 150);
  // Kept in the configuration file beside the program.
  std::string conf = bytesOf(besideProgram("ravelin_gui_tests.conf"));
  ASSERT_EQ(conf.size(), 64u);
  int kept = static_cast<uint8_t>(conf[offsetof(Settings, recoveryWindowSize)]) |
             static_cast<uint8_t>(conf[offsetof(Settings, recoveryWindowSize) + 1]) << 8;
  EXPECT_EQ(kept, after.right - after.left);

  answer(isRecoveryWindow, [&](HWND window) {
    RECT rect = {};
    GetWindowRect(window, &rect);
    reopened = {rect.right - rect.left, rect.bottom - rect.top};
    width = ListView_GetColumnWidth(GetDlgItem(window, RecoveryListView), RecoveryColumnName);
    postCommand(window, RecoveryClose);
  });
  openRecovery();
  EXPECT_EQ(reopened.cx, after.right - after.left);
  EXPECT_EQ(reopened.cy, after.bottom - after.top);
  EXPECT_EQ(width, 332);  // kept in steps of 4 pixels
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
  EXPECT_EQ(boxTexts()[0].rfind(messageText(10), 0), 0u);
  ASSERT_TRUE(diskLost());
  EXPECT_EQ(systemMenu().greyed,
            (std::vector<bool>{true, false, false, false, false, false, false}));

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

// Deleted recordings that MME.DB still lists, under titles that a Western code page
// cannot hold (two of them differ only in Cyrillic letters), each in free clusters of
// its own, of its own length and clock, so that the evidence names each.
const std::vector<std::string> gForeignTitles = {"Кино", "Лето", "Ταινία", "Łódź źrebię"};

image::DiskImage foreignRecoveries(std::vector<std::vector<uint8_t>>* streams) {
  constexpr uint64_t Cluster = 524288;
  constexpr uint64_t Pack = 2048;
  // Each clock starts near 0, as a recording's does, and a little apart from the others.
  constexpr uint64_t ClockStep = 27000000 / 40;
  image::DiskImage disk(image::Series::Other);
  disk.addFolder(image::DiskImage::Root, "MEDIA");
  image::RecorderScene scene(disk);
  mmedb::Database database;
  for (size_t i = 0; i < gForeignTitles.size(); ++i) {
    std::vector<uint8_t> stream = image::recorderStream(
        (2 + i) * Cluster + (30 + 40 * i) * Pack + 1000, i * ClockStep, 300 + i);
    scene.freeStream(stream);
    mmedb::Recording recording;
    recording.title = gForeignTitles[i];
    std::string part = mmedb::partName(2, "0000AA0" + std::to_string(i));
    recording.parts = {{part, stream.size(), image::streamSeconds(stream)}};
    database.recordings.push_back(recording);
    scene.deletedRecord(part, "str", stream.size(),
                        image::Stamp{2008, 3, 15, 20, static_cast<uint8_t>(15 + i), 0});
    streams->push_back(std::move(stream));
  }
  mmedb::addTo(disk, database);
  return disk;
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
    blocks.push_back(copies[i] + "\r\n    " + messageText(171) + " " +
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
  EXPECT_EQ(label, messageText(170));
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

// The recovery window lists deleted recordings under their Cyrillic, Greek and Polish
// titles, copies them to files of those names (the two that differ only in Cyrillic
// letters as two files, without a question) and saves the list with the names whole.
TEST_F(GuiRecoveryTest, RecoveryListsCopiesAndSavesForeignNamesWhole) {
  std::vector<std::vector<uint8_t>> streams;
  disk_ = foreignRecoveries(&streams);
  ASSERT_EQ(start(&disk_), 0);
  std::vector<std::string> expected;
  for (const std::string& title : gForeignTitles)
    expected.push_back("0803152015 " + title + ".vro");
  std::vector<std::string> sortedNames = expected;
  std::sort(sortedNames.begin(), sortedNames.end());
  std::vector<std::string> listed;
  std::vector<std::string> cut;
  answer(isRecoveryWindow, [&](HWND window) {
    HWND list = GetDlgItem(window, RecoveryListView);
    listed = names(list);
    cut = cutTexts(window);
    for (int row = 0; row < ListView_GetItemCount(list); ++row)
      ListView_SetCheckState(list, row, TRUE);
    answerAgain(window);
    postCommand(window, RecoveryCopy);
  });
  answerBrowse(target_);
  answerBox(IDNO);  // the summary: the folder is not opened
  answer(
      [&](HWND window) {
        return isRecoveryWindow(window) &&
               std::filesystem::exists(std::filesystem::path(widen(in(expected.back()))));
      },
      [](HWND window) {
        answerAgain(window);
        postCommand(window, RecoverySaveList);
      });
  answerSave(in("found.txt"));
  answer(
      [&](HWND window) {
        return isRecoveryWindow(window) && std::filesystem::exists(in("found.txt"));
      },
      [](HWND window) { postCommand(window, RecoveryClose); });
  openRecovery();
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, sortedNames);
  EXPECT_TRUE(cut.empty()) << cut.front();
  ASSERT_EQ(boxTexts().size(), 1u);
  EXPECT_EQ(boxTexts()[0].rfind(messageText(RecoveryMessageCopied), 0), 0u) << boxTexts()[0];
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(widen(target_)))
    written.push_back(narrow(entry.path().filename().wstring().c_str()));
  std::sort(written.begin(), written.end());
  std::vector<std::string> files = sortedNames;
  files.push_back("found.txt");
  std::sort(files.begin(), files.end());
  EXPECT_EQ(written, files);
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_TRUE(bytesOf(in(expected[i])) == std::string(streams[i].begin(), streams[i].end()))
        << expected[i];
  std::string saved = bytesOf(in("found.txt"));
  for (const std::string& name : expected)
    EXPECT_NE(saved.find(name), std::string::npos) << name;
}
