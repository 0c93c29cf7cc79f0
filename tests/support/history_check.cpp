/*
 * Walks each recovered item pack by pack and asks the history which recording owns every pack,
 * then judges the item's name, date, start and bytes against that one owner. Check first indexes
 * the recordings by tree name, run() goes through the items, and without the tree a second pass
 * goes the other way, from live recordings to items. Faults accumulate over all items, with a note
 * for each, so one run reports everything it finds.
 */
#include "tests/support/history_check.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "recover/recovery.h"

namespace history {

std::string treeName(const Recording& r) {
  if (r.inDatabase) {
    char name[96];
    snprintf(name, sizeof name, "%02u%02u%02u%02u%02u %s.vro", r.stamp.year % 100u,
             unsigned{r.stamp.month}, unsigned{r.stamp.day}, unsigned{r.stamp.hour},
             unsigned{r.stamp.minute}, r.title.c_str());
    return name;
  }
  // Drops the four leading characters; substr throws if the stored name is shorter than that.
  return r.fileName.substr(4) + ".vro";
}

namespace {

constexpr uint64_t Cluster = 524288;
constexpr uint32_t Pack = 2048;

class Check {
 public:
  // Keeps references to the history and the list, so both must outlive the object. Of two
  // recordings with the same tree name, the later one's number stays in the map.
  Check(const History& h, const RecoveryList& list, bool withTree)
      : h_(h), list_(list), withTree_(withTree) {
    for (const Recording& r : h.recordings)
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
      // Only the first cluster starts at an offset: startPack 3 skips 6144 bytes, so that cluster
      // gives at most 518144; later ones give up to a full cluster until the size is used up.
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
      // The last cluster counts a partly filled pack as a whole one: an endFill of 5000 gives 3
      // packs. The clusters before it run to all 256.
      uint32_t to = i + 1 == clusters.size() ? (item.endFill + Pack - 1) / Pack : 256;
      for (uint32_t p = from; p < to; ++p) {
        const PackOwner& owner = h_.owner(clusters[i], p);
        owners.insert(owner.recording);
        if (previous < 0) firstPack = owner.pack;
        // Signed 64-bit, so that -1 can mean no pack seen yet. A pack that repeats or goes back is
        // backwards whatever the gaps; a skip forward only adds to the jumps.
        if (previous >= 0 && owner.pack != previous + 1) {
          backwards = backwards || owner.pack <= previous;
          ++jumps;
        }
        previous = owner.pack;
      }
    }
    // Owner 0 means no recording. An item without a single pack leaves the set empty and counts
    // here too. The checks below need exactly one owner, hence the return.
    if (owners.size() != 1 || owners.count(0)) {
      std::string list;
      for (uint32_t o : owners)
        list += " " + std::to_string(o);
      note(faults_.mixed, item, "recordings" + list);
      return;
    }
    if (backwards || jumps > item.gaps) note(faults_.disordered, item, "out of order");
    uint32_t number = *owners.begin();
    const Recording& r = h_.recording(number);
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
    // Copying the bytes is costly, so it is done for complete items only; the size is compared
    // before the hash.
    std::vector<uint8_t> bytes = item.complete ? bytesOf(item) : std::vector<uint8_t>{};
    if (item.complete &&
        (bytes.size() != r.size || streamHash(bytes.data(), bytes.size()) != r.streamHash))
      note(faults_.falseWhole, item, "whole, but not recording " + std::to_string(number));
  }

  void checkLive() {
    for (const Recording& r : h_.recordings) {
      if (!r.live) continue;
      const RecoveredItem* found = nullptr;
      for (const RecoveredItem& item : list_.items) {
        // No break, so the last item that starts at this recording's first cluster is the one
        // judged.
        if (item.firstCluster == r.clusters.front() && item.startPack == 0) found = &item;
      }
      if (!found || !found->complete || recoveredName(*found) != treeName(r) ||
          found->kind != RecoveredLive) {
        faults_.liveLost = true;
        faults_.notes.push_back("live " + treeName(r) +
                                (found ? std::string(" not whole or not live") : " not found"));
      }
    }
  }

  const History& h_;
  const RecoveryList& list_;
  bool withTree_;
  std::map<std::string, uint32_t> byName_;
  Faults faults_;
};

}  // namespace

Faults checkRecoveries(const History& history, const RecoveryList& list, bool withTree) {
  return Check(history, list, withTree).run();
}

}  // namespace history
