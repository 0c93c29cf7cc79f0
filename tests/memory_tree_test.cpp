// The in-memory tree control: the tree-view's order of insertion (a sorted item goes
// before the first sibling that compares greater, whatever was inserted last), kept
// through deletions and changed texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "catalogue/memory_tree.h"
#include "catalogue/tree_control.h"
#include "platform/system.h"
#include "tests/support/tree_order_names.h"

namespace {

// Builds child lists in the in-memory tree and reads them back as text. childTexts walks the
// siblings from first to last, so comparing its result with a vector checks texts and order
// together. The tests share one tree, which the fixture empties before and after each of them. The
// random test applies every insert, deletion and text change to the tree and to ModelTree alike
// and compares the two after each step, so both must be changed together.
std::vector<std::string> childTexts(TreeItem parent) {
  std::vector<std::string> texts;
  // NoItem as the parent means the top level, where the walk starts at the root itself. An item
  // without children gives an empty vector.
  TreeItem child = parent == NoItem ? tree().root() : tree().firstChild(parent);
  for (; child != NoItem; child = tree().nextSibling(child)) {
    char text[64];
    tree().getItem(child, text, sizeof text, nullptr, nullptr, nullptr);
    texts.emplace_back(text);
  }
  return texts;
}

class MemoryTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    initSystem();
    setTreeControl(nullptr);
    failMemoryTreeAfter(-1);
    tree().deleteItem(NoItem);
  }
  void TearDown() override { tree().deleteItem(NoItem); }
};

struct OrderCase {
  const char* what;
  std::vector<std::pair<TreeInsertPlace, const char*>> inserts;
  std::vector<std::string> order;
};

TEST_F(MemoryTreeTest, SortedItemsGoBeforeTheFirstGreaterSibling) {
  const OrderCase cases[] = {
      {"sorted only",
       {{InsertSorted, "b"}, {InsertSorted, "c"}, {InsertSorted, "a"}},
       {"a", "b", "c"}},
      {"equal texts keep their order; lower case before capitals",
       {{InsertSorted, "b"}, {InsertSorted, "B"}, {InsertSorted, "a"}, {InsertSorted, "b"}},
       {"a", "b", "b", "B"}},
      {"last ones stay where they were put",
       {{InsertSorted, "b"}, {InsertLast, "a"}, {InsertSorted, "c"}},
       {"b", "a", "c"}},
      {"a sorted item passes last ones that are not greater",
       {{InsertSorted, "m"},
        {InsertLast, "a"},
        {InsertLast, "z"},
        {InsertLast, "b"},
        {InsertSorted, "n"}},
       {"m", "a", "n", "z", "b"}},
      {"a sorted item stops at the first greater one",
       {{InsertLast, "z"}, {InsertLast, "a"}, {InsertSorted, "b"}},
       {"b", "z", "a"}},
      {"blanks before letters",
       {{InsertSorted, "MEDIA"}, {InsertSorted, "  file"}},
       {"  file", "MEDIA"}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a new root, so items of the case before cannot take part in the comparisons.
    tree().deleteItem(NoItem);
    TreeItem parent = tree().insert(NoItem, InsertLast, "root", 0, 0);
    for (const auto& [place, text] : c.inserts)
      ASSERT_NE(tree().insert(parent, place, text, 0, 0), NoItem);
    // The fourth case traced: the inserts up to b give m, a, z, b. For n, neither m nor a is
    // greater but z is, so n goes before z, although the smaller b stands after it.
    EXPECT_EQ(childTexts(parent), c.order);
  }
}

// Sorted inserts in any order give the tree control's own order of the names.
TEST_F(MemoryTreeTest, SortedInsertsGiveTheTreeControlsOrder) {
  std::vector<std::string> expected(std::begin(treeOrderNames), std::end(treeOrderNames));
  ASSERT_GE(expected.size(), 30u);
  std::mt19937 random(2024);
  for (int round = 0; round < 5; ++round) {
    // The shuffle works on a copy, since expected must keep its order for the comparison below.
    std::vector<std::string> shuffled = expected;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    tree().deleteItem(NoItem);
    TreeItem parent = tree().insert(NoItem, InsertLast, "root", 0, 0);
    for (const std::string& name : shuffled)
      ASSERT_NE(tree().insert(parent, InsertSorted, name.c_str(), 0, 0), NoItem);
    // This holds only while no two different names compare equal: equal items stay in the order of
    // their insertion, which the shuffle changes.
    EXPECT_EQ(childTexts(parent), expected);
  }
}

// The tree-view's rule, walked sibling by sibling: the order the tree must give.
struct ModelTree {
  // texts[i] and items[i] describe the same child, in sibling order. An insert or a deletion must
  // touch both at the same index.
  std::vector<std::string> texts;
  std::vector<TreeItem> items;

  void insert(TreeInsertPlace place, const std::string& text, TreeItem item) {
    // The end is the place for InsertLast and also for a sorted item that finds no greater
    // sibling.
    size_t at = texts.size();
    if (place == InsertSorted) {
      for (size_t i = 0; i < texts.size(); ++i) {
        // Strictly greater, so a new item goes after its equals. With a, z, b in the list, m stops
        // at z and is put at index 1.
        if (compareTreeTexts(texts[i].c_str(), text.c_str()) > 0) {
          at = i;
          break;
        }
      }
    }
    texts.insert(texts.begin() + static_cast<std::ptrdiff_t>(at), text);
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), item);
  }
};

TEST_F(MemoryTreeTest, MixedInsertsDeletionsAndNewTextsFollowTheRule) {
  std::mt19937 random(12345);
  // So few words make equal texts frequent, and the list includes an empty text and one that
  // starts with blanks.
  const char* const words[] = {"a", "B", "b", "ab", "Ab", "c", "  x", "+ x", "z", "ZZ", ""};
  auto word = [&] { return std::string(words[random() % std::size(words)]); };
  for (int round = 0; round < 20; ++round) {
    tree().deleteItem(NoItem);
    TreeItem parent = tree().insert(NoItem, InsertLast, "root", 0, 0);
    ModelTree model;
    for (int step = 0; step < 300; ++step) {
      unsigned action = random() % 10;
      // Of ten actions, 0 to 4 insert sorted, 5 inserts last, 6 and 7 delete, 8 and 9 change a
      // text. An empty list takes an insert whatever the action, which also keeps the modulo by
      // its size below from dividing by zero.
      if (action < 6 || model.items.empty()) {
        // Mostly sorted inserts, as the scan makes them, with some placed last.
        TreeInsertPlace place = action < 5 ? InsertSorted : InsertLast;
        std::string text = word();
        TreeItem item = tree().insert(parent, place, text.c_str(), 0, 0);
        ASSERT_NE(item, NoItem);
        model.insert(place, text, item);
      } else if (action < 8) {
        size_t victim = random() % model.items.size();
        ASSERT_EQ(tree().deleteItem(model.items[victim]), 0);
        model.items.erase(model.items.begin() + static_cast<std::ptrdiff_t>(victim));
        model.texts.erase(model.texts.begin() + static_cast<std::ptrdiff_t>(victim));
      } else {
        // A new text leaves the item where it is, as a chosen item's mark does.
        size_t changed = random() % model.items.size();
        std::string text = word();
        ASSERT_EQ(tree().setItem(model.items[changed], text.c_str(), 0, 0), 0);
        // The list may now be out of order, so later sorted inserts must still look for the first
        // greater sibling and cannot rely on sorted neighbours.
        model.texts[changed] = text;
      }
      ASSERT_EQ(childTexts(parent), model.texts) << "round " << round << ", step " << step;
    }
  }
}

TEST_F(MemoryTreeTest, DeletedItemsAndTheirChildrenAreGone) {
  TreeItem root = tree().insert(NoItem, InsertLast, "root", 0, 0);
  TreeItem a = tree().insert(root, InsertSorted, "a", 0, 1);
  TreeItem b = tree().insert(root, InsertSorted, "b", 0, 2);
  TreeItem child = tree().insert(a, InsertSorted, "child", 0, 3);
  // The caret is put on a child of the item to be deleted, so the deletion must clear a caret that
  // lies deeper than the item itself.
  tree().select(child);
  ASSERT_EQ(tree().deleteItem(a), 0);
  EXPECT_EQ(tree().firstChild(root), b);
  EXPECT_EQ(tree().caret(), NoItem);
  // The handles of deleted items are used again on purpose: the tree must recognise them as gone
  // and answer -1.
  EXPECT_EQ(tree().getItem(child, nullptr, 0, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(tree().deleteItem(a), -1);
  EXPECT_EQ(tree().parent(b), root);
  EXPECT_EQ(tree().nextSibling(b), NoItem);
}

}  // namespace
