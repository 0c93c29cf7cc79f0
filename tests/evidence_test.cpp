// Names from the evidence of the deleted records: recordings that both lost clusters to
// newer ones keep their own records whatever the order of the directory, and records
// that fit two recordings equally name neither and are listed by both.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "recover/recovery.h"
#include "tests/support/recovery_fixture.h"

namespace {

constexpr uint64_t Cluster = 524288;

// Both recordings lost clusters to newer ones; what is left of each has the clusters of
// neither record, and the records come in the order that used to swap them. The gaps
// counted with what was found give each its own record.
TEST_F(RecoveryCasesTest, TwoPartlyReusedRecordingsKeepTheirOwnNames) {
  std::vector<uint8_t> b = recording(5, 77, 5);
  std::vector<uint8_t> a = recording(7, 0, 6);
  std::vector<uint32_t> bClusters = scene_.freeStream(b);
  std::vector<uint32_t> aClusters = scene_.freeStream(a);
  scene_.liveFile("00001111", {bClusters[2]}, Cluster, 7);
  scene_.liveFile("00002222", {aClusters[3], aClusters[4]}, 2 * Cluster, 8);
  image::Stamp aStamp{2006, 3, 3, 10, 0, 0};
  image::Stamp bStamp{2006, 4, 4, 11, 0, 0};
  scene_.deletedRecord("0000AAAA", "str", a.size(), aStamp);
  scene_.deletedRecord("0000BBBB", "str", b.size(), bStamp);
  search();
  expectNoClusterTwice();

  const RecoveredItem* first = startingAt(bClusters[0]);
  const RecoveredItem* second = startingAt(aClusters[0]);
  ASSERT_TRUE(first && second);
  expectNamed(*first, b.size(), bStamp);
  expectNamed(*second, a.size(), aStamp);
  EXPECT_FALSE(first->complete);
  EXPECT_FALSE(second->complete);
  std::map<std::string, std::vector<uint8_t>> copied = copyAll();
  EXPECT_TRUE(copied[recoveredId(*first)] == clustersOfStream(b, {0, 1, 3, 4, 5}));
  EXPECT_TRUE(copied[recoveredId(*second)] == clustersOfStream(a, {0, 1, 2, 5, 6}));
}

// Two records of one size fit two recordings equally: neither is named, and each lists
// both records, whatever the order of the directory.
TEST_F(RecoveryCasesTest, EqualRecordsNameNothingAndAreListed) {
  std::vector<uint8_t> one = recording(2, 30, 10);
  std::vector<uint8_t> two = recording(2, 30, 11);
  std::vector<uint32_t> oneClusters = scene_.freeStream(one);
  std::vector<uint32_t> twoClusters = scene_.freeStream(two);
  scene_.deletedRecord("0000AAAA", "str", one.size(), image::Stamp{2005, 1, 1, 1, 0, 0});
  scene_.deletedRecord("0000BBBB", "str", two.size(), image::Stamp{2005, 2, 2, 2, 0, 0});
  search();
  for (uint32_t start : {oneClusters[0], twoClusters[0]}) {
    const RecoveredItem* item = startingAt(start);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->named());
    EXPECT_FALSE(item->complete);
    EXPECT_EQ(item->possible.size(), 2u);
  }
}

}  // namespace
