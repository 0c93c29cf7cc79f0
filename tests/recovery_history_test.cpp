// Recovery against ground truth over recorders' histories (tests/support/
// recorder_history): each history's disk searched, with the tree read or not, and
// every item checked against what the disk holds: no item holds bytes of two
// recordings, its packs follow the order of its recording, every name and date is its
// recording's and named items start where their recording does, every item called
// whole is its recording byte for byte, and without the tree every live recording comes
// back whole, named and listed as live. RAVELIN_HISTORIES sets the histories of each
// policy (12 without it; scripts/test gives the native run 100, 400 in all), seeds 1 on.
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
#include "tests/support/memory_drive.h"
#include "tests/support/recorder_history.h"

namespace {

constexpr uint64_t Cluster = 524288;
constexpr uint32_t Pack = 2048;

int historiesPerPolicy() {
  const char* given = getenv("RAVELIN_HISTORIES");
  int count = given ? atoi(given) : 0;
  return count > 0 ? count : 12;
}

// What went wrong in one history.
struct Faults {
  bool mixed = false;       // an item holds bytes of two recordings, or of none
  bool disordered = false;  // an item's packs leave their recording's order
  bool misnamed = false;    // a name or date of another recording, or a name not at the start
  bool falseWhole = false;  // called whole, not its recording byte for byte
  bool liveLost = false;    // a live recording not back whole and live (without the tree)
  std::vector<std::string> notes;

  bool any() const { return mixed || disordered || misnamed || falseWhole || liveLost; }
};

// The name the tree gives a recording: MME.DB's informative name where it lists it,
// else the stored name with its part number (0000, hidden) moved to the end.
std::string treeName(const history::Recording& r) {
  if (r.inDatabase) {
    char name[96];
    snprintf(name, sizeof name, "%02u%02u%02u%02u%02u %s.vro", r.stamp.year % 100u,
             unsigned{r.stamp.month}, unsigned{r.stamp.day}, unsigned{r.stamp.hour},
             unsigned{r.stamp.minute}, r.title.c_str());
    return name;
  }
  return r.fileName.substr(4) + ".vro";
}

class HistoryCheck {
 public:
  HistoryCheck(const history::History& h, const RecoveryList& list, bool withTree)
      : h_(h), list_(list), withTree_(withTree) {
    for (const history::Recording& r : h.recordings)
      byName_[treeName(r)] = r.number;
  }

  Faults run() {
    for (const RecoveredItem& item : list_.items)
      checkItem(item);
    if (!withTree_) checkLive();
    return faults_;
  }

 private:
  void note(bool& fault, const RecoveredItem& item, const std::string& what) {
    fault = true;
    faults_.notes.push_back(recoveredId(item) + " " + recoveredName(item) + ": " + what);
  }

  // The bytes of the item as the copy writes them.
  std::vector<uint8_t> bytesOf(const RecoveredItem& item) const {
    std::vector<uint8_t> bytes;
    uint64_t left = item.info.size;
    uint64_t offset = uint64_t{item.startPack} * Pack;
    for (uint32_t cluster : itemClusters(item)) {
      uint64_t at = uint64_t{h_.disk.fs1ClusterSector(cluster)} * 512 + offset;
      uint64_t n = std::min<uint64_t>(left, Cluster - offset);
      bytes.insert(bytes.end(), h_.image.begin() + static_cast<std::ptrdiff_t>(at),
                   h_.image.begin() + static_cast<std::ptrdiff_t>(at + n));
      left -= n;
      offset = 0;
    }
    return bytes;
  }

  void checkItem(const RecoveredItem& item) {
    if (!item.hasClock) return;
    std::vector<uint32_t> clusters = itemClusters(item);
    std::set<uint32_t> owners;
    uint32_t jumps = 0;
    bool backwards = false;
    int64_t previous = -1;
    uint32_t firstPack = 0;
    for (size_t i = 0; i < clusters.size(); ++i) {
      uint32_t from = i == 0 ? item.startPack : 0;
      uint32_t to = i + 1 == clusters.size() ? (item.endFill + Pack - 1) / Pack : 256;
      for (uint32_t p = from; p < to; ++p) {
        const history::PackOwner& owner = h_.owner(clusters[i], p);
        owners.insert(owner.recording);
        if (previous < 0) firstPack = owner.pack;
        if (previous >= 0 && owner.pack != previous + 1) {
          backwards = backwards || owner.pack <= previous;
          ++jumps;
        }
        previous = owner.pack;
      }
    }
    if (owners.size() != 1 || owners.count(0)) {
      std::string list;
      for (uint32_t o : owners)
        list += " " + std::to_string(o);
      note(faults_.mixed, item, "recordings" + list);
      return;
    }
    if (backwards || jumps > item.gaps) note(faults_.disordered, item, "out of order");
    uint32_t number = *owners.begin();
    const history::Recording& r = h_.recording(number);
    if (item.named()) {
      auto found = byName_.find(recoveredName(item));
      if (found == byName_.end() || found->second != number) {
        note(faults_.misnamed, item, "named, but of recording " + std::to_string(number));
      } else if (item.info.year != r.stamp.year || item.info.month != r.stamp.month ||
                 item.info.day != r.stamp.day || item.info.hour != r.stamp.hour ||
                 item.info.minute != r.stamp.minute) {
        note(faults_.misnamed, item, "another date");
      } else if (firstPack != 0) {
        note(faults_.misnamed, item, "named, starting at pack " + std::to_string(firstPack));
      }
    }
    std::vector<uint8_t> bytes = item.complete ? bytesOf(item) : std::vector<uint8_t>{};
    if (item.complete &&
        (bytes.size() != r.size || history::streamHash(bytes.data(), bytes.size()) != r.streamHash))
      note(faults_.falseWhole, item, "whole, but not recording " + std::to_string(number));
  }

  void checkLive() {
    for (const history::Recording& r : h_.recordings) {
      if (!r.live) continue;
      const RecoveredItem* found = nullptr;
      for (const RecoveredItem& item : list_.items) {
        if (item.firstCluster == r.clusters.front() && item.startPack == 0) found = &item;
      }
      if (!found || !found->complete || recoveredName(*found) != treeName(r) ||
          found->kind == RecoveredDeleted) {
        faults_.liveLost = true;
        faults_.notes.push_back("live " + treeName(r) +
                                (found ? std::string(" not whole or not live") : " not found"));
      }
    }
  }

  const history::History& h_;
  const RecoveryList& list_;
  bool withTree_;
  std::map<std::string, uint32_t> byName_;
  Faults faults_;
};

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
    for (int seed = 1; seed <= count; ++seed) {
      history::makeHistory(static_cast<uint64_t>(seed), allocation, &h);
      bool withTree = seed % 4 != 0;
      RecoveryList list = search(h, withTree);
      ASSERT_TRUE(list.finished());
      Faults faults = HistoryCheck(h, list, withTree).run();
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

}  // namespace
