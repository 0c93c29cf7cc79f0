// What the recovery window shows and does: each recording's cells, the search's
// figures, the copy of the ticked recordings (none ticked: the user is told) and the
// list saved as a text file.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/messages.h"
#include "catalogue/directory_scan.h"
#include "copy/existing_files.h"
#include "platform/system.h"
#include "recover/recovery_window.h"
#include "tests/support/copy_fixture.h"
#include "tests/support/image_recovery.h"

namespace {

// Binary mode keeps the line ends as they lie on disk, so a saved list can be compared byte for
// byte. A file that cannot be opened reads as an empty string, which the comparison then shows.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

class RecoveryWindowTest : public CopyTest {
 protected:
  void SetUp() override {
    CopyTest::SetUp();
    setExistingFilesView(nullptr);
    saveDrive(0, image::recoveryImage(image::packStreams(), &layout_));
    attach(1);
    ASSERT_EQ(scanDisk(), 0);
    fake::boxes.clear();
    findRecoveries("Searching", &list_);
    // Four recordings and a stray cluster of packs.
    ASSERT_EQ(list_.items.size(), 5u);
  }

  size_t index(const std::string& name) const {
    for (size_t i = 0; i < list_.items.size(); ++i) {
      if (name == recoveredName(list_.items[i])) return i;
    }
    ADD_FAILURE() << "no item " << name;
    return 0;
  }

  std::vector<std::string> row(size_t i) const {
    std::vector<std::string> cells;
    for (int column = 0; column < RecoveryColumnCount; ++column)
      cells.push_back(recoveryCell(list_.items[i], column));
    return cells;
  }

  image::RecoveryLayout layout_;
  RecoveryList list_;
};

TEST_F(RecoveryWindowTest, EveryRowShowsSizesDurationWholenessAndKind) {
  std::string lost = "lost-" + std::string(7 - std::to_string(layout_.lost[0]).size(), '0') +
                     std::to_string(layout_.lost[0]) + ".vro";
  struct Case {
    std::string name;
    std::vector<std::string> cells;
  };
  // The pack writer's clocks go on by one pack's time: the streams last a second or two.
  const Case cases[] = {
      {"0803152015 Film night.vro",
       {"0803152015 Film night.vro", "2 712 552", "2 712 552", "0:00:02", "yes", "deleted"}},
      {"CCCC00000000000000.vro",
       {"CCCC00000000000000.vro", "2 097 152", "3 145 728", "0:00:02", "no", "deleted"}},
      // Nothing names the lost chain: no record, so nothing tells that it is whole.
      {lost, {lost, "1 572 864", "-", "0:00:01", "no", "lost"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(row(index(c.name)), c.cells) << c.name;

  // The headings and the words are the catalogue's, in its language.
  selectCatalogue(CatalogueRussian);
  EXPECT_STREQ(messageText(recoveryColumnMessage(RecoveryColumnWhole)),
               builtinTable(true)[178].text);
  EXPECT_EQ(recoveryCell(list_.items[index(lost)], RecoveryColumnStatus),
            builtinTable(true)[183].text);
  EXPECT_EQ(recoveryColumnMessage(RecoveryColumnCount), -1);
}

TEST_F(RecoveryWindowTest, SearchLineCountsWhatWasLookedAt) {
  EXPECT_EQ(recoverySearchLine(list_),
            "Free clusters looked at: " + std::to_string(list_.searched) +
                ", starting with a pack header: " + std::to_string(list_.candidates));
  list_.searched = 40000;
  list_.candidates = 1234;
  list_.unreadable = 3;
  EXPECT_EQ(recoverySearchLine(list_),
            "Free clusters looked at: 40 000, starting with a pack header: 1 234, unreadable: 3");
}

TEST_F(RecoveryWindowTest, OnlyTickedRecordingsAreCopied) {
  // With nothing ticked the copy ends before a folder is asked for, which the empty list of browse
  // titles shows.
  EXPECT_EQ(copyTickedRecordings(list_, {}), -1);
  EXPECT_EQ(fake::boxTexts(), std::vector<std::string>{"Tick the recordings to copy."});
  EXPECT_TRUE(fake::targets.browseTitles.empty());

  std::string target = folder();
  // The answer to the folder dialog has to be queued before the copy asks for it.
  fake::targets.folders.push_back(target);
  size_t film = index("0803152015 Film night.vro");
  ASSERT_EQ(copyTickedRecordings(list_, {film}), 0);
  EXPECT_EQ(fake::progressText(ProgressJobTitle), messageText(187));
  EXPECT_TRUE(exists(join(target, "0803152015 Film night.vro")));
  EXPECT_FALSE(exists(join(target, "CCCC00000000000000.vro")));
}

TEST_F(RecoveryWindowTest, ListIsSavedAsTheCommandListsIt) {
  std::string path = join(folder(), "found.txt");
  fake::targets.savePaths.push_back(path);
  ASSERT_EQ(saveRecoveryList(list_), 0);
  ASSERT_EQ(fake::targets.saveRequests.size(), 1u);
  EXPECT_EQ(fake::targets.saveRequests[0].name, RecoveryListName);
  EXPECT_EQ(readText(path), recoveryTable(list_, sys.lineEnd));

  // Cancelled: nothing written.
  std::string other = join(folder(), "other.txt");
  // An empty path plays the cancelled dialog.
  fake::targets.savePaths.push_back("");
  EXPECT_EQ(saveRecoveryList(list_), -1);
  EXPECT_FALSE(exists(other));
}

}  // namespace
