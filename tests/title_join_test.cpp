// A title folder as one file: its name, its parts in part order, its size and date.
#include <gtest/gtest.h>

#include "catalogue/directory_scan.h"
#include "catalogue/node_store.h"
#include "catalogue/title_join.h"
#include "tests/support/engine_test.h"
#include "tests/support/tree_dump.h"

namespace {

class TitleJoinTest : public EngineTest {
 protected:
  void scanDemo(image::Series series = image::Series::Other) {
    saveDrive(0, image::demoImage(series));
    attach(1);
    ASSERT_EQ(scanDisk(), 0);
  }
  static int nodeNamed(const std::string& name) { return nodeOfItem(findItem(name)); }
};

TEST_F(TitleJoinTest, ThreePartsBecomeOneFileOfTheTitle) {
  scanDemo();
  JoinedTitle joined;
  ASSERT_EQ(joinTitle(nodeNamed("0803152100 Film night [3]"), &joined), 0);
  EXPECT_STREQ(joined.name, "0803152100 Film night.vro");
  ASSERT_EQ(joined.parts.size(), 3u);
  uint64_t total = 0;
  for (size_t i = 0; i < joined.parts.size(); ++i) {
    const CatalogueNode& part = nodeStore.nodes[joined.parts[i]];
    EXPECT_EQ(part.partNumber, i + 1);
    total += part.info.size;
  }
  // The packed record's fields are compared as values: no reference to them is taken.
  EXPECT_EQ(uint64_t{joined.info.size}, total);
  EXPECT_EQ(int{joined.info.kind}, KindFile);
  // The recording's start: 15 March 2008, 21:00:00.
  EXPECT_EQ(int{joined.info.year}, 2008);
  EXPECT_EQ(int{joined.info.month}, 3);
  EXPECT_EQ(int{joined.info.day}, 15);
  EXPECT_EQ(int{joined.info.hour}, 21);
  EXPECT_EQ(int{joined.info.minute}, 0);
  EXPECT_EQ(int{joined.info.second}, 0);
}

TEST_F(TitleJoinTest, OnlyTitleFoldersJoin) {
  scanDemo();
  JoinedTitle joined;
  EXPECT_EQ(joinTitle(nodeNamed("MEDIA"), &joined), -1);
  EXPECT_EQ(joinTitle(nodeNamed("0803161845 Concert.vro"), &joined), -1);
  EXPECT_EQ(joinTitle(0, &joined), -1);
  EXPECT_EQ(joinTitle(static_cast<int>(nodeStore.count), &joined), -1);
}

}  // namespace
