// The catalogue in the real tree control: every item as the engine's in-memory tree
// holds it for the same disk, the pictures, and choosing files with the mouse and the
// keyboard: double clicks, Insert, Shift ranges, title folders and Clear.
#include <windows.h>

#include <commctrl.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/boxes.h"
#include "base/main_view.h"
#include "base/messages.h"
#include "base/trace.h"
#include "catalogue/directory_scan.h"
#include "catalogue/item_text.h"
#include "catalogue/memory_tree.h"
#include "catalogue/node_store.h"
#include "catalogue/selection.h"
#include "gui/main_window.h"
#include "platform/system.h"
#include "settings/config_file.h"
#include "tests/gui/gui_fixture.h"
#include "tests/support/drives.h"
#include "tests/support/tree_dump.h"
#include "tests/support/tree_order_names.h"

namespace {

// One row of a tree walk. The depth field keeps the shape of the tree in a flat list, and the
// defaulted comparison makes two lists equal only when order, depth, text, both pictures and
// parameter all agree.
struct ItemSeen {
  int depth;
  std::string text;
  int image;
  int selectedImage;
  intptr_t param;
  bool operator==(const ItemSeen&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// the same namespace as ItemSeen; otherwise a failure prints raw bytes.
void PrintTo(const ItemSeen& item, std::ostream* out) {
  *out << item.depth << " [" << item.text << "] " << item.image << "/" << item.selectedImage << " #"
       << item.param;
}

// The items of the real control, read with its own messages.
void readControl(HWND tree, HTREEITEM item, int depth, std::vector<ItemSeen>& items) {
  for (; item; item = TreeView_GetNextSibling(tree, item)) {
    TVITEMW query = {};
    query.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    query.hItem = item;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
    items.push_back(
        {depth, GuiTest::itemText(tree, item), query.iImage, query.iSelectedImage, query.lParam});
    readControl(tree, TreeView_GetChild(tree, item), depth + 1, items);
  }
}

// The items of the in-memory tree, through the engine's own walk.
void readMemory(TreeItem item, int depth, std::vector<ItemSeen>& items) {
  // The walk has the same order as readControl, so the two lists can be compared index by index.
  // Here NoItem ends it instead of a null handle.
  for (; item != NoItem; item = tree().nextSibling(item)) {
    char text[1300] = {};
    int image = 0;
    intptr_t param = 0;
    tree().getItem(item, text, sizeof text, &image, &param, nullptr);
    // The engine gives one picture per item. Entering it twice makes the comparison also demand
    // that the control's selected picture equals its ordinary one.
    items.push_back({depth, text, image, image, param});
    readMemory(tree().firstChild(item), depth + 1, items);
  }
}

class GuiTreeTest : public GuiTest {
 protected:
  // The tree that the engine builds in memory for the disk, with the program's
  // default options and nothing shown.
  static std::vector<ItemSeen> memoryTreeOf(const image::DiskImage& disk) {
    // EXPECT and not ASSERT, because GoogleTest's fatal assertions return without a value and this
    // function must return a list.
    EXPECT_EQ(disk.save(testDrivePath(0)), 0);
    attachTestDrives(1);
    setBoxesView(nullptr);
    setPleaseWaitView(nullptr);
    setMainWindowView(nullptr);
    setTraceView(nullptr);
    // The memory tree has to be in place before scanDisk, since the scan's result is read back
    // through tree() below.
    setTreeControl(memoryTree());
    setDefaultSettings();
    EXPECT_EQ(scanDisk(), 0);
    std::vector<ItemSeen> items;
    readMemory(tree().root(), 0, items);
    // The rows own their strings, so the list stays valid after the tree is emptied and detached.
    // The tree control is left null, so this helper must not run while a started window is still
    // in use.
    tree().deleteItem(NoItem);
    setTreeControl(nullptr);
    return items;
  }

  static std::vector<ItemSeen> controlItems() {
    std::vector<ItemSeen> items;
    readControl(treeWindow(), TreeView_GetRoot(treeWindow()), 0, items);
    return items;
  }

  static std::string itemText(HTREEITEM item) { return GuiTest::itemText(treeWindow(), item); }

  // A chosen item shows two signs: bold state and a '+' as its first character. If only one is
  // present, the EXPECT_EQ fails the test, so a half-removed mark is caught even where the caller
  // expects false.
  static bool chosen(HTREEITEM item) {
    bool bold = (TreeView_GetItemState(treeWindow(), item, TVIS_BOLD) & TVIS_BOLD) != 0;
    bool plus = itemText(item).rfind('+', 0) == 0;
    EXPECT_EQ(bold, plus) << itemText(item);
    return bold && plus;
  }

  // SendMessage returns only after the control has handled the key, so callers can check the
  // result straight away.
  static void pressInsert() {
    SendMessageA(treeWindow(), WM_KEYDOWN, VK_INSERT, 0);
    SendMessageA(treeWindow(), WM_KEYUP, VK_INSERT, 0);
  }

  static HTREEITEM caret() { return TreeView_GetSelection(treeWindow()); }

  // A point of the item's row where the tree's own hit test answers with the flags.
  static POINT pointOn(HTREEITEM item, UINT flags) {
    HWND tree = treeWindow();
    // Expands closed parents and scrolls if needed. TVM_GETITEMRECT gives no rectangle for an item
    // that is not visible.
    TreeView_EnsureVisible(tree, item);
    RECT row = {};
    // TVM_GETITEMRECT reads the item handle from the start of the same RECT that it then fills.
    // FALSE in the next call asks for the whole row, not just the label, so that points beside the
    // label are covered too.
    memcpy(&row, &item, sizeof item);
    SendMessageA(tree, TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&row));
    RECT client;
    GetClientRect(tree, &client);
    // Tries each pixel column at half the row's height and takes the leftmost match. Asking the
    // control avoids assuming widths for indent, button, picture or label.
    for (int x = client.left; x < client.right; ++x) {
      TVHITTESTINFO hit = {};
      hit.pt = {x, (row.top + row.bottom) / 2};
      SendMessageA(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
      if (hit.hItem == item && hit.flags == flags) return hit.pt;
    }
    ADD_FAILURE() << "no point with hit flags " << flags << " on " << itemText(item);
    // The failure is already recorded, so the test fails whatever a click at this point does.
    return {0, 0};
  }

  static std::string countLine(int count) {
    return std::string(messageText(MsgChosenFiles)) + " " + std::to_string(count);
  }
};

TEST_F(GuiTreeTest, EveryItemAsTheEngineHoldsIt) {
  for (image::Series series : {image::Series::Other, image::Series::RH200}) {
    SCOPED_TRACE(series == image::Series::Other ? "other series" : "RH200");
    image::DiskImage disk = image::demoImage(series);
    // Built before start(), because the helper replaces the views and the tree control with its
    // own and then clears them.
    std::vector<ItemSeen> expected = memoryTreeOf(disk);
    // Keeps the comparison from passing on two empty or nearly empty lists.
    ASSERT_GT(expected.size(), 10u);
    ASSERT_EQ(start(&disk), 0);
    EXPECT_EQ(controlItems(), expected);
    // Image and selected image are the same; the image list holds the 13 pictures.
    HIMAGELIST images = TreeView_GetImageList(treeWindow(), TVSIL_NORMAL);
    EXPECT_EQ(ImageList_GetImageCount(images), 13);
    int width = 0, height = 0;
    ImageList_GetIconSize(images, &width, &height);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 16);
    // Closes the window so that the next series starts afresh.
    stop();
  }
}

TEST_F(GuiTreeTest, DoubleClickChoosesFilesAndOpensFolders) {
  image::DiskImage disk = image::demoImage(image::Series::Other);
  ASSERT_EQ(start(&disk), 0);
  HTREEITEM wedding = treeItem("Wedding.avi");
  doubleClick(wedding);
  EXPECT_TRUE(chosen(wedding));
  EXPECT_EQ(controlText(ControlChosenCount), countLine(1));
  char size[64];
  // 4000000 / 1048576 is about 3.81, padded on the left to ten characters before grouping.
  snprintf(size, sizeof size, "%10.2lf", 4000000 / 1048576.0);
  EXPECT_EQ(controlText(ControlChosenSize),
            std::string("( ") + groupThousandsFraction(size, 11, 2) + " Mb )");
  EXPECT_TRUE(IsWindowEnabled(control(ControlClear)));

  // A folder opens and closes and takes no mark.
  HTREEITEM music = treeItem("Music");
  // The state before the click is noted because the test only needs it to flip, whichever way the
  // folder started.
  bool open = TreeView_GetItemState(treeWindow(), music, TVIS_EXPANDED) & TVIS_EXPANDED;
  doubleClick(music);
  EXPECT_NE((TreeView_GetItemState(treeWindow(), music, TVIS_EXPANDED) & TVIS_EXPANDED) != 0, open);
  EXPECT_EQ(itemText(music), "Music");
  EXPECT_EQ(selection.chosenCount, 1u);

  // A second double click takes the mark away again.
  doubleClick(wedding);
  EXPECT_FALSE(chosen(wedding));
  EXPECT_EQ(controlText(ControlChosenCount), "");
  EXPECT_EQ(controlText(ControlChosenSize), "");
  EXPECT_FALSE(IsWindowEnabled(control(ControlClear)));
}

// The engine's sorted inserts into the real control give the control's own order: the
// order its own sorted inserts give the same names.
TEST_F(GuiTreeTest, SortedInsertsTakeTheControlsOwnOrder) {
  image::DiskImage disk = image::demoImage(image::Series::Other);
  ASSERT_EQ(start(&disk), 0);
  std::vector<std::string> names(std::begin(treeOrderNames), std::end(treeOrderNames));
  ASSERT_GE(names.size(), 30u);
  // Inserted backwards and from the middle, so that every sibling is passed.
  std::vector<std::string> shuffled;
  for (size_t i = 0; i < names.size(); ++i)
    shuffled.push_back(names[(names.size() / 2 + i * 7) % names.size()]);
  ASSERT_EQ(std::set<std::string>(shuffled.begin(), shuffled.end()).size(), names.size());

  TreeItem parent = tree().insert(NoItem, InsertLast, "names", 0, 0);
  HWND own = CreateWindowExW(0, WC_TREEVIEWW, L"", WS_CHILD, 0, 0, 100, 100, mainWindow(), nullptr,
                             GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(own, nullptr);
  for (const std::string& name : shuffled) {
    ASSERT_NE(tree().insert(parent, InsertSorted, name.c_str(), 0, 0), NoItem);
    std::wstring wide = widen(name);
    TVINSERTSTRUCTW insert = {};
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_SORT;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = wide.data();
    SendMessageW(own, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert));
  }
  auto texts = [](HWND control, HTREEITEM first) {
    std::vector<std::string> order;
    for (HTREEITEM item = first; item; item = TreeView_GetNextSibling(control, item))
      order.push_back(GuiTest::itemText(control, item));
    return order;
  };
  std::vector<std::string> controlsOrder = texts(own, TreeView_GetRoot(own));
  DestroyWindow(own);
  EXPECT_EQ(controlsOrder, names);
  EXPECT_EQ(
      texts(treeWindow(), TreeView_GetChild(treeWindow(), reinterpret_cast<HTREEITEM>(parent))),
      names);
}

// A double click acts on the item under the pointer, and only on its picture or label:
// not on the caret item, and not beside a label or on an expand button.
TEST_F(GuiTreeTest, DoubleClickActsOnTheItemUnderThePointer) {
  image::DiskImage disk = image::demoImage(image::Series::Other);
  ASSERT_EQ(start(&disk), 0);
  struct Case {
    const char* item;
    UINT where;
    const char* chosen;  // nullptr: nothing
  };
  const Case cases[] = {
      {"Beach.jpg", TVHT_ONITEMLABEL, "Beach.jpg"}, {"Beach.jpg", TVHT_ONITEMICON, "Beach.jpg"},
      {"Beach.jpg", TVHT_ONITEMRIGHT, nullptr},     {"Beach.jpg", TVHT_ONITEMINDENT, nullptr},
      {"Music", TVHT_ONITEMBUTTON, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " hit " + std::to_string(c.where));
    // Removes the mark left by the case before, so the count below is exactly 0 or 1.
    clickMain(ControlClear);
    HWND tree = treeWindow();
    HTREEITEM wedding = treeItem("Wedding.avi");
    // The caret is put on a different file from the one clicked. A handler that used the caret
    // instead of the pointer would mark Wedding.avi and fail the check below.
    TreeView_SelectItem(tree, wedding);
    doubleClickAt(pointOn(treeItem(c.item), c.where));
    EXPECT_FALSE(chosen(wedding));
    EXPECT_EQ(selection.chosenCount, c.chosen ? 1u : 0u);
    if (c.chosen) {
      EXPECT_TRUE(chosen(treeItem(c.chosen)));
    }
  }
}

TEST_F(GuiTreeTest, TitleFolderChoosesItsPartsAndClearUndoesIt) {
  image::DiskImage disk = image::demoImage(image::Series::Other);
  ASSERT_EQ(start(&disk), 0);
  HTREEITEM title = treeItem("0803152100 Film night [3]");
  doubleClick(title);
  EXPECT_TRUE(chosen(title));
  // The folder carries a mark itself but is not counted: only its three parts are, and Concert
  // then makes four.
  EXPECT_EQ(controlText(ControlChosenCount), countLine(3));
  for (HTREEITEM part = TreeView_GetChild(treeWindow(), title); part;
       part = TreeView_GetNextSibling(treeWindow(), part))
    EXPECT_TRUE(chosen(part));
  HTREEITEM concert = treeItem("0803161845 Concert.vro");
  doubleClick(concert);
  EXPECT_EQ(controlText(ControlChosenCount), countLine(4));

  clickMain(ControlClear);
  EXPECT_FALSE(chosen(title));
  EXPECT_FALSE(chosen(concert));
  for (HTREEITEM part = TreeView_GetChild(treeWindow(), title); part;
       part = TreeView_GetNextSibling(treeWindow(), part))
    EXPECT_FALSE(chosen(part));
  EXPECT_EQ(controlText(ControlChosenCount), "");
  EXPECT_FALSE(IsWindowEnabled(control(ControlClear)));
}

TEST_F(GuiTreeTest, InsertChoosesAndMovesToTheNextItem) {
  image::DiskImage disk = image::demoImage(image::Series::Other);
  ASSERT_EQ(start(&disk), 0);
  HTREEITEM news = treeItem("0803141930 News.vro");
  TreeView_SelectItem(treeWindow(), news);
  HTREEITEM next = TreeView_GetNextSibling(treeWindow(), news);
  // Without a following sibling there would be no item for the caret to move to, and the check
  // would prove nothing.
  ASSERT_NE(next, nullptr);
  pressInsert();
  EXPECT_TRUE(chosen(news));
  EXPECT_EQ(caret(), next);
  EXPECT_EQ(controlText(ControlChosenCount), countLine(1));
}

TEST_F(GuiTreeTest, ShiftDoubleClicksChooseARange) {
  image::DiskImage disk = image::demoImage(image::Series::Other);
  ASSERT_EQ(start(&disk), 0);
  // The children of MEDIA (the recordings' folder) in tree order.
  HTREEITEM media = TreeView_GetChild(treeWindow(), TreeView_GetRoot(treeWindow()));
  while (media && itemText(media) != "MEDIA")
    media = TreeView_GetNextSibling(treeWindow(), media);
  ASSERT_NE(media, nullptr);
  std::vector<HTREEITEM> children;
  for (HTREEITEM child = TreeView_GetChild(treeWindow(), media); child;
       child = TreeView_GetNextSibling(treeWindow(), child))
    children.push_back(child);
  ASSERT_GE(children.size(), 3u);
  HTREEITEM first = children.front();
  HTREEITEM last = children.back();

  doubleClick(last, true);
  EXPECT_TRUE(chosen(last));
  EXPECT_EQ(controlText(ControlGroupNotice),
            std::string("  ") + messageText(MsgBeginningNoted) + "  ");
  // The end in another folder is refused and the beginning stays noted.
  answerBox(IDOK);
  doubleClick(treeItem("Wedding.avi"), true);
  EXPECT_EQ(boxTexts(), std::vector<std::string>{std::string(messageText(MsgGroupSecondName)) +
                                                 "\n" + messageText(MsgGroupSameFolder)});
  EXPECT_FALSE(chosen(treeItem("Wedding.avi")));
  EXPECT_EQ(controlText(ControlGroupNotice),
            std::string("  ") + messageText(MsgBeginningNoted) + "  ");

  doubleClick(first, true);
  for (HTREEITEM child : children)
    EXPECT_TRUE(chosen(child)) << itemText(child);
  EXPECT_EQ(controlText(ControlGroupNotice), "");
  EXPECT_EQ(selection.chosenCount, 5u);  // News, the three parts of the title, Concert
}

}  // namespace
