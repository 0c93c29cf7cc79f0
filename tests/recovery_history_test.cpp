// Recovery against ground truth over recorders' histories (tests/support/
// recorder_history): each history's disk searched, with the tree read or not, and
// every item checked against what the disk holds: no item holds bytes of two
// recordings, its packs follow the order of its recording, every name and date is its
// recording's and named items start where their recording does, every item called
// whole is its recording byte for byte, and without the tree every live recording comes
// back whole, named and listed as live. RAVELIN_HISTORIES sets the histories of each
// policy (12 without it; scripts/test gives the native run 100, 400 in all), seeds 1 on
// or RAVELIN_HISTORY_FIRST on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "catalogue/directory_scan.h"
#include "disk/recorder_disk.h"
#include "recover/recovery.h"
#include "tests/support/engine_test.h"
#include "tests/support/history_check.h"
#include "tests/support/memory_drive.h"
#include "tests/support/recorder_history.h"

namespace {

int historiesPerPolicy() {
  const char* given = getenv("RAVELIN_HISTORIES");
  int count = given ? atoi(given) : 0;
  return count > 0 ? count : 12;
}

// The first seed (RAVELIN_HISTORY_FIRST, 1 without it): long runs split over processes.
int firstSeed() {
  const char* given = getenv("RAVELIN_HISTORY_FIRST");
  int first = given ? atoi(given) : 0;
  return first > 0 ? first : 1;
}

class RecoveryHistoryTest : public EngineTest {
 protected:
  // Searches the history's disk after the tree's scan; without the tree, the root's
  // first 48 bytes are zero, which stops the scan.
  RecoveryList search(history::History& h, bool withTree) {
    TearDown();
    SetUp();
    uint64_t root = uint64_t{h.disk.fs1ClusterSector(1)} * 512;
    if (!withTree) std::fill_n(h.image.begin() + static_cast<std::ptrdiff_t>(root), 48, 0);
    memdisk::installDrive(&h.image);
    EXPECT_EQ(scanDisk() == 0, withTree);
    fake::boxes.clear();
    RecoveryList list;
    findRecoveries("Searching", &list);
    return list;
  }
};

TEST_F(RecoveryHistoryTest, NoItemIsMixedMisnamedOrFalselyWhole) {
  int count = historiesPerPolicy();
  for (int policy = 0; policy < history::AllocationCount; ++policy) {
    auto allocation = static_cast<history::Allocation>(policy);
    int mixed = 0, disordered = 0, misnamed = 0, falseWhole = 0, liveLost = 0;
    uint32_t items = 0, named = 0, whole = 0;
    history::History h;
    for (int seed = firstSeed(); seed < firstSeed() + count; ++seed) {
      history::makeHistory(static_cast<uint64_t>(seed), allocation, &h);
      bool withTree = seed % 4 != 0;
      RecoveryList list = search(h, withTree);
      ASSERT_EQ(list.end, SearchFinished);
      history::Faults faults = history::checkRecoveries(h, list, withTree);
      mixed += faults.mixed;
      disordered += faults.disordered;
      misnamed += faults.misnamed;
      falseWhole += faults.falseWhole;
      liveLost += faults.liveLost;
      for (const RecoveredItem& item : list.items) {
        ++items;
        named += item.named();
        whole += item.complete;
      }
      if (faults.any()) {
        ADD_FAILURE() << history::allocationName(allocation) << " history " << seed
                      << (withTree ? "" : " (no tree)") << ":\n  "
                      << testing::PrintToString(faults.notes) << "\n"
                      << recoveryTable(list, "\n");
      }
    }
    printf(
        "%-15s %d histories: %d mixed, %d out of order, %d misnamed, %d falsely whole, "
        "%d with live recordings lost; items %u, named %u, whole %u\n",
        history::allocationName(allocation), count, mixed, disordered, misnamed, falseWhole,
        liveLost, items, named, whole);
  }
}

// Histories that long runs over many more seeds found faulty, each kept here once mended.
TEST_F(RecoveryHistoryTest, HistoriesFoundOnLongRunsHold) {
  struct Found {
    history::Allocation allocation;
    int seed;
    const char* what;
  } const found[] = {
      {history::Allocation::NextFit, 2424,
       "a live recording without the tree whose last cluster ends in an older one's packs"},
  };
  history::History h;
  for (const Found& f : found) {
    SCOPED_TRACE(f.what);
    history::makeHistory(static_cast<uint64_t>(f.seed), f.allocation, &h);
    bool withTree = f.seed % 4 != 0;
    RecoveryList list = search(h, withTree);
    ASSERT_EQ(list.end, SearchFinished);
    history::Faults faults = history::checkRecoveries(h, list, withTree);
    EXPECT_FALSE(faults.any()) << testing::PrintToString(faults.notes) << "\n"
                               << recoveryTable(list, "\n");
  }
}

}  // namespace
