// The selection list: toggling files and title folders, ranges in one folder, the
// Insert key, Clear, unmarking after a copy, and the status lines.
#include <gtest/gtest.h>

#include <string>

#include "catalogue/memory_tree.h"
#include "catalogue/selection.h"
#include "catalogue/tree_control.h"
#include "tests/support/copy_fixture.h"

namespace {

// Each test builds a small catalogue in the memory tree, then drives the selection through the
// caret, as double clicks and the Insert key do. It compares places that must agree: the mark in
// the node, the item's text and bold state, the totals in selection, and what the fake main window
// was last shown. Ranges also use the pending beginning, which a Shift click sets and the next
// accepted Shift click uses up. The last suite needs no tree and checks only how a count and a
// size become text.
const char SameFolder[] =
    "The Second name of a group choice should\nto be in the same folder, as the first.";
const char NotTheFirst[] = "The Second name of a group choice should\nto differ from the first.";

class SelectionTest : public CopyTest {
 protected:
  // HDD_LG / MEDIA { A, B, Folder, C, D, T [2] { P1, P2 } } / OTHER { X }
  void SetUp() override {
    CopyTest::SetUp();
    TreeItem root = addFolder(NoItem, "HDD_LG");
    media_ = addFolder(root, "MEDIA");
    // The last argument is the file's size, which the byte totals are checked against: A alone
    // gives 1234567, the title's two parts together 30000.
    a_ = addFile(media_, "A.vro", 2, 1234567);
    b_ = addFile(media_, "B.vro", 3, 1000);
    folder_ = addFolder(media_, "Folder");
    c_ = addFile(media_, "C.vro", 4, 2000);
    d_ = addFile(media_, "D.vro", 5, 3000);
    title_ = addTitle(media_, "T [2]");
    p1_ = addPart(title_, "P.001.vro", 6, 10000);
    p2_ = addPart(title_, "P.002.vro", 7, 20000);
    other_ = addFolder(root, "OTHER");
    x_ = addFile(other_, "X.vro", 8, 5);
  }

  // chooseByDoubleClick takes no item and works on the caret, so the item is selected first. True
  // does not prove that something was toggled: a Shift click refused with a box returns true as
  // well.
  bool click(TreeItem item, bool shift = false) {
    tree().select(item);
    return chooseByDoubleClick(shift);
  }

  // A choice shows in three places that must change together: the node's mark, the leading '+' and
  // the bold state.
  static bool chosen(TreeItem item) {
    return node(item).chosenMark == 1 && itemText(item)[0] == '+' &&
           (itemState(item) & TreeStateBold) != 0;
  }
  // A file that was never toggled passes too, because its text starts with a space from the
  // beginning. A plain folder has no such space, so the tests compare a folder's text directly.
  static bool unchosen(TreeItem item) {
    return node(item).chosenMark == 0 && itemText(item)[0] == ' ' &&
           (itemState(item) & TreeStateBold) == 0;
  }

  TreeItem media_, a_, b_, folder_, c_, d_, title_, p1_, p2_, other_, x_;
};

TEST_F(SelectionTest, DoubleClickOnAFolderChangesNothing) {
  EXPECT_FALSE(click(folder_));
  EXPECT_EQ(itemText(folder_), "Folder");
  EXPECT_EQ(node(folder_).chosenMark, 0);
  EXPECT_EQ(selection.chosenCount, 0u);
  EXPECT_TRUE(fake::mainWindow.countLine.empty());
}

TEST_F(SelectionTest, DoubleClickChoosesAndUnchoosesAFile) {
  EXPECT_TRUE(click(a_));
  EXPECT_TRUE(chosen(a_));
  EXPECT_EQ(itemText(a_), "+ A.vro");
  EXPECT_EQ(selection.chosenCount, 1u);
  EXPECT_EQ(selection.chosenBytes, 1234567);
  EXPECT_EQ(fake::mainWindow.countLine, "Chosen files: 1");
  // The size is counted in units of 1048576 bytes: 1234567 / 1048576 is 1.177, shown as 1.18 and
  // padded on the left.
  EXPECT_EQ(fake::mainWindow.sizeLine, "(        1.18 Mb )");
  EXPECT_EQ(fake::mainWindow.chosenFiles, 1u);
  EXPECT_EQ(fake::mainWindow.chosenBytes, 1234567u);
  EXPECT_TRUE(fake::mainWindow.clearEnabled);

  EXPECT_TRUE(click(a_));
  EXPECT_TRUE(unchosen(a_));
  EXPECT_EQ(selection.chosenCount, 0u);
  EXPECT_EQ(selection.chosenBytes, 0u);
  EXPECT_EQ(fake::mainWindow.countLine, "");
  EXPECT_EQ(fake::mainWindow.sizeLine, "");
  EXPECT_FALSE(fake::mainWindow.clearEnabled);
}

TEST_F(SelectionTest, TitleFolderChoosesItsPartsAndCountsOnlyTheNewOnes) {
  EXPECT_TRUE(click(p1_));
  // P1 is already chosen, so the title adds only P2: the count goes from 1 to 2 and the bytes from
  // 10000 to 30000. The title itself is never counted as a file.
  EXPECT_TRUE(click(title_));
  EXPECT_TRUE(chosen(title_) && chosen(p1_) && chosen(p2_));
  EXPECT_EQ(selection.chosenCount, 2u);
  EXPECT_EQ(selection.chosenBytes, 30000);
  EXPECT_EQ(node(title_).chosenParts, 1);

  EXPECT_TRUE(click(title_));
  EXPECT_TRUE(unchosen(title_) && unchosen(p1_) && unchosen(p2_));
  EXPECT_EQ(selection.chosenCount, 0u);
  // P1 was chosen on its own: the title's count stops at 0.
  EXPECT_EQ(node(title_).chosenParts, 0);
}

struct RangeCase {
  const char* what;
  // True when the range begins at the title, the last item of MEDIA, and ends at A, the first.
  bool upward;
  bool bChosenBefore;
};

class ShiftRangeTest : public SelectionTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(ShiftRangeTest, TogglesEverythingBetweenTheMarksButFolders) {
  const RangeCase& c = GetParam();
  if (c.bChosenBefore) click(b_);
  TreeItem from = c.upward ? title_ : a_;
  TreeItem to = c.upward ? a_ : title_;
  EXPECT_TRUE(click(from, true));
  EXPECT_TRUE(selection.groupPending);
  EXPECT_EQ(fake::mainWindow.groupNotice, "  The beginning is noted  ");
  // The first mark toggled its own item at once. The second must toggle the rest up to and
  // including its own item but leave the beginning alone, or that end would be unchosen again.
  EXPECT_TRUE(click(to, true));
  EXPECT_FALSE(selection.groupPending);
  EXPECT_EQ(fake::mainWindow.groupNotice, "");
  EXPECT_TRUE(chosen(a_) && chosen(c_) && chosen(d_) && chosen(title_));
  EXPECT_TRUE(chosen(p1_) && chosen(p2_));
  EXPECT_EQ(c.bChosenBefore ? unchosen(b_) : chosen(b_), true);
  EXPECT_EQ(itemText(folder_), "Folder");
  EXPECT_EQ(node(folder_).chosenMark, 0);
  // A, B, C, D, P1 and P2 make 6. A range toggles rather than sets, so a B chosen beforehand drops
  // out and leaves 5.
  EXPECT_EQ(selection.chosenCount, c.bChosenBefore ? 5u : 6u);
}

INSTANTIATE_TEST_SUITE_P(Directions, ShiftRangeTest,
                         ::testing::Values(RangeCase{"A to title", false, false},
                                           RangeCase{"title to A", true, false},
                                           RangeCase{"B chosen before", false, true}));

TEST_F(SelectionTest, SecondMarkInAnotherFolderOrOnTheFirstIsRefused) {
  EXPECT_TRUE(click(b_, true));
  // X lies in OTHER, so it cannot end a range begun in MEDIA. Neither refusal toggles anything or
  // drops the beginning, so B stays chosen and can still start a range.
  EXPECT_TRUE(click(x_, true));
  EXPECT_TRUE(click(b_, true));
  ASSERT_EQ(fake::boxes.size(), 2u);
  EXPECT_EQ(fake::boxes[0].text, SameFolder);
  EXPECT_EQ(fake::boxes[1].text, NotTheFirst);
  EXPECT_TRUE(selection.groupPending);
  EXPECT_EQ(fake::mainWindow.groupNotice, "  The beginning is noted  ");
  EXPECT_TRUE(unchosen(x_));
  EXPECT_TRUE(chosen(b_));
  EXPECT_EQ(selection.chosenCount, 1u);

  // A double click without Shift toggles its item and drops the beginning.
  EXPECT_TRUE(click(c_));
  EXPECT_TRUE(chosen(c_));
  EXPECT_FALSE(selection.groupPending);
  EXPECT_EQ(fake::mainWindow.groupNotice, "");
}

TEST_F(SelectionTest, ClearUnmarksEverythingAndKeepsAPendingBeginning) {
  click(a_);
  click(title_);
  click(x_);
  click(c_, true);
  // A, the two parts, X and C make 5; C counts because marking the beginning also chose it.
  ASSERT_EQ(selection.chosenCount, 5u);
  clearChosen();
  for (TreeItem item : {a_, c_, title_, p1_, p2_, x_})
    EXPECT_TRUE(unchosen(item));
  EXPECT_EQ(selection.chosenCount, 0u);
  EXPECT_EQ(selection.chosenBytes, 0u);
  EXPECT_EQ(node(title_).chosenParts, 0);
  // The beginning is kept apart from the marks: C is unchosen now, yet it still stands as the
  // start of a range.
  EXPECT_TRUE(selection.groupPending);
  EXPECT_EQ(fake::mainWindow.groupNotice, "  The beginning is noted  ");
  EXPECT_EQ(fake::mainWindow.countLine, "");
  EXPECT_FALSE(fake::mainWindow.clearEnabled);
}

TEST_F(SelectionTest, SizesNearTheLargestSumStopThereAndCountBackExactly) {
  // This is 10 * 2^60, so two such files make 20 * 2^60, past the 16 * 2^60 that 64 bits can hold.
  // The sizes are set before the first click, so choosing and unchoosing see the same values.
  const uint64_t huge = 0xA000000000000000ull;
  node(b_).info.size = huge;
  node(c_).info.size = huge;
  click(a_);
  click(b_);
  click(c_);
  EXPECT_EQ(selection.chosenBytes, UINT64_MAX);
  EXPECT_EQ(fake::mainWindow.chosenBytes, UINT64_MAX);
  // Passed through a signed type, UINT64_MAX would be printed as -1.
  EXPECT_EQ(fake::mainWindow.sizeLine.find('-'), std::string::npos);
  click(b_);
  // Taking B from the capped total would leave 0x5FFFFFFFFFFFFFFF. The expected value is the true
  // sum of A and C, so the cap must not lose what lies above it.
  EXPECT_EQ(selection.chosenBytes, huge + 1234567);
  click(c_);
  EXPECT_EQ(selection.chosenBytes, 1234567u);
}

// The result tells whether the caret moved on, not whether an item was toggled: X is chosen and
// still gives false.
TEST_F(SelectionTest, InsertTogglesAndMovesToTheNextSibling) {
  tree().select(a_);
  EXPECT_TRUE(chooseAndAdvance());
  EXPECT_EQ(tree().caret(), b_);
  EXPECT_TRUE(chooseAndAdvance());
  EXPECT_EQ(tree().caret(), folder_);
  EXPECT_FALSE(chooseAndAdvance());  // a folder is not toggled
  EXPECT_EQ(tree().caret(), folder_);
  tree().select(x_);
  EXPECT_FALSE(chooseAndAdvance());  // toggled, but there is no next sibling
  EXPECT_TRUE(chosen(a_) && chosen(b_) && chosen(x_));
}

TEST_F(SelectionTest, UnchooseCopiedTakesTheFileOffTheList) {
  click(a_);
  click(b_);
  // The caret is on B here, so A has to be found from its node number.
  EXPECT_EQ(unchooseCopied(nodeOf(a_)), 0);
  EXPECT_TRUE(unchosen(a_));
  EXPECT_EQ(selection.chosenCount, 1u);
  EXPECT_EQ(selection.chosenBytes, 1000);
  EXPECT_EQ(fake::mainWindow.countLine, "Chosen files: 1");
  // The count is one past the last node number, the smallest one out of range; it gives -1 and no
  // box.
  EXPECT_EQ(unchooseCopied(static_cast<int>(nodeStore.count)), -1);
  EXPECT_TRUE(fake::boxes.empty());
}

TEST_F(SelectionTest, ItemsTheTreeCannotDeliverAreMessage33) {
  click(a_);
  // Armed only after the click, so the three operations let through all belong to clearChosen. The
  // failure must show one box for the whole clearing, not one for each item.
  failMemoryTreeAfter(3);
  clearChosen();
  failMemoryTreeAfter(-1);
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(fake::boxes[0].text, "Error at loading the information on an element of a tree.");
}

TEST_F(SelectionTest, RefusedWriteIsMessage151) {
  tree().select(a_);
  failMemoryTreeAfter(1);  // the read passes, the write is refused
  EXPECT_FALSE(chooseByDoubleClick(false));
  failMemoryTreeAfter(-1);
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(fake::boxes[0].text, "Error at change of the information on a tree element.");
  // The node keeps its mark although the tree refused the new text and the call returned false.
  EXPECT_EQ(node(a_).chosenMark, 1);
}

TEST_F(SelectionTest, ResetDropsEverything) {
  // One Shift click makes both a chosen file and a pending beginning, so the reset has both to
  // drop; clearChosen would keep the second.
  click(a_, true);
  resetSelection();
  EXPECT_EQ(selection.chosenCount, 0u);
  EXPECT_FALSE(selection.groupPending);
  EXPECT_EQ(fake::mainWindow.groupNotice, "");
}

struct LinesCase {
  uint32_t count;
  uint64_t bytes;
  const char* countLine;
  const char* sizeLine;
};

class ChosenLinesTest : public EngineTest, public ::testing::WithParamInterface<LinesCase> {};

TEST_P(ChosenLinesTest, CountAndSizeAsTheMainWindowShowsThem) {
  const LinesCase& c = GetParam();
  ChosenLines lines = chosenLines(c.count, c.bytes);
  EXPECT_EQ(lines.count, c.countLine);
  EXPECT_EQ(lines.size, c.sizeLine);
}

// 5368709120 / 1048576 is 5120, and 1048576000000 / 1048576 is 1000000; sizes get a space between
// thousands, counts do not. A count of 4000000000 is above the signed 32-bit limit and must be
// printed as unsigned.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ChosenLinesTest,
    ::testing::Values(LinesCase{0, 0, "", ""},
                      // No file chosen: no lines, whatever size is left.
                      LinesCase{0, 1234567, "", ""},
                      LinesCase{1, 1234567, "Chosen files: 1", "(        1.18 Mb )"},
                      LinesCase{2, 5368709120ull, "Chosen files: 2", "(    5 120.00 Mb )"},
                      LinesCase{4000000000u, 1048576000000ull, "Chosen files: 4000000000",
                                "( 1 000 000.00 Mb )"}));

}  // namespace
