#include "recover/record_joins.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <unordered_map>

namespace {

constexpr uint32_t None = 0xFFFFFFFFu;

struct Group {
  std::vector<uint32_t> pieces;
  std::vector<uint32_t> ends;                    // pieces that may be followed
  std::vector<std::vector<uint32_t>> followers;  // of each end: the pieces that may follow it
  bool complete = true;
};

uint32_t findRoot(std::vector<uint32_t>& parent, uint32_t at) {
  while (parent[at] != at) {
    parent[at] = parent[parent[at]];
    at = parent[at];
  }
  return at;
}

// Every way the ends of a group may be followed, and the one that the records admit.
class Choice {
 public:
  Choice(const Group& group, const std::vector<Piece>& pieces,
         const std::map<std::pair<uint32_t, uint32_t>, uint32_t>& records)
      : group_(group), pieces_(pieces), records_(records), chosen_(group.ends.size(), None) {}

  // The only way the records admit, as the follower of each end (None: none), or empty
  // when there is none or more than one.
  std::vector<uint32_t> decide() {
    tryFrom(0);
    return admitted_ == 1 ? found_ : std::vector<uint32_t>{};
  }

 private:
  void tryFrom(size_t end) {
    if (admitted_ > 1) return;
    if (end == group_.ends.size()) {
      if (admits()) {
        ++admitted_;
        found_ = chosen_;
      }
      return;
    }
    chosen_[end] = None;
    tryFrom(end + 1);
    for (uint32_t follower : group_.followers[end]) {
      if (std::find(chosen_.begin(), chosen_.begin() + end, follower) != chosen_.begin() + end)
        continue;
      chosen_[end] = follower;
      tryFrom(end + 1);
    }
    chosen_[end] = None;
  }

  // Whether every chain that starts as a recording starts has a record's shape, each
  // record named once, and no chain closes a circle.
  bool admits() const {
    std::unordered_map<uint32_t, uint32_t> next;
    std::vector<uint32_t> followed;
    for (size_t e = 0; e < chosen_.size(); ++e) {
      if (chosen_[e] == None) continue;
      next[group_.ends[e]] = chosen_[e];
      followed.push_back(chosen_[e]);
    }
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> left = records_;
    size_t visited = 0;
    for (uint32_t start : group_.pieces) {
      if (std::find(followed.begin(), followed.end(), start) != followed.end()) continue;
      uint32_t clusters = 0;
      uint32_t fill = 0;
      for (uint32_t at = start;;) {
        const RecoveredItem& item = pieces_[at].item;
        clusters += item.clusterCount + item.missingClusters;
        fill = item.endFill;
        ++visited;
        auto it = next.find(at);
        if (it == next.end()) break;
        at = it->second;
      }
      const RecoveredItem& first = pieces_[start].item;
      if (!first.startsAsRecording || first.startPack != 0) continue;
      auto record = left.find({clusters, fill});
      if (record == left.end() || record->second == 0) return false;
      record->second -= 1;
    }
    return visited == group_.pieces.size();
  }

  const Group& group_;
  const std::vector<Piece>& pieces_;
  const std::map<std::pair<uint32_t, uint32_t>, uint32_t>& records_;
  std::vector<uint32_t> chosen_;
  std::vector<uint32_t> found_;
  int admitted_ = 0;
};

// The piece at pieces[into] goes on with the piece at pieces[from], which it absorbs.
void join(Piece& into, Piece& from) {
  RecoveredItem& a = into.item;
  RecoveredItem& b = from.item;
  for (const ClusterRun& run : b.runs) {
    if (!a.runs.empty() && a.runs.back().first + a.runs.back().count == run.first) {
      a.runs.back().count += run.count;
    } else {
      a.runs.push_back(run);
    }
  }
  a.clusterCount += b.clusterCount;
  a.streamBytes += b.streamBytes;
  a.endFill = b.endFill;
  a.lastClock = b.lastClock;
  a.gaps += b.gaps;
  a.missingClusters += b.missingClusters;
  a.missingTicks += b.missingTicks;
  a.uncertainLinks += b.uncertainLinks;
  a.damaged = a.damaged || b.damaged;
  a.partial = a.partial || b.partial;
  a.continuations = std::move(b.continuations);
  into.tail = from.tail;
  from.item.clusterCount = 0;  // absorbed
}

// The pieces that may follow one another by the continuations listed: the pairs (end
// piece, follower piece), the pieces' groups (a root each, as parents), and the pieces
// whose options are not all listed.
struct Followings {
  std::vector<std::pair<uint32_t, uint32_t>> edges;
  std::vector<uint32_t> parent;
  std::vector<bool> incomplete;
};

Followings followingsOf(const ClockLinks& links, const std::vector<Piece>& pieces) {
  std::unordered_map<uint32_t, uint32_t> byHead;
  std::unordered_map<uint32_t, uint32_t> byTail;
  for (uint32_t p = 0; p < pieces.size(); ++p) {
    if (pieces[p].head != NoLink) byHead[pieces[p].head] = p;
    if (pieces[p].tail != NoLink) byTail[pieces[p].tail] = p;
  }
  Followings f;
  f.parent.resize(pieces.size());
  std::iota(f.parent.begin(), f.parent.end(), 0u);
  f.incomplete.assign(pieces.size(), false);
  std::unordered_map<uint32_t, uint32_t> listedAfter;   // end piece: its followers listed
  std::unordered_map<uint32_t, uint32_t> listedBefore;  // follower piece: the ends listed
  for (const Continuation& c : links.possible) {
    auto end = byTail.find(c.tail);
    auto follower = byHead.find(c.head);
    if (end == byTail.end()) continue;
    if (follower == byHead.end() || c.tailOptions >= MaxOptions || c.headOptions >= MaxOptions) {
      f.incomplete[end->second] = true;
      continue;
    }
    f.edges.push_back({end->second, follower->second});
    listedAfter[end->second] += 1;
    listedBefore[follower->second] += 1;
    f.parent[findRoot(f.parent, end->second)] = findRoot(f.parent, follower->second);
  }
  // Complete: every head that may follow a tail listed for it, every tail before a head.
  for (const Continuation& c : links.possible) {
    auto end = byTail.find(c.tail);
    auto follower = byHead.find(c.head);
    if (end == byTail.end() || follower == byHead.end()) continue;
    if (listedAfter[end->second] != c.tailOptions) f.incomplete[end->second] = true;
    if (listedBefore[follower->second] != c.headOptions) f.incomplete[follower->second] = true;
  }
  return f;
}

// The groups of pieces that may follow one another, by their roots.
std::map<uint32_t, Group> groupsOf(Followings& f) {
  std::map<uint32_t, Group> groups;
  for (const auto& [end, follower] : f.edges) {
    Group& group = groups[findRoot(f.parent, end)];
    auto at = std::find(group.ends.begin(), group.ends.end(), end);
    if (at == group.ends.end()) {
      group.ends.push_back(end);
      group.followers.emplace_back();
      at = group.ends.end() - 1;
    }
    group.followers[static_cast<size_t>(at - group.ends.begin())].push_back(follower);
  }
  for (uint32_t p = 0; p < f.parent.size(); ++p) {
    auto it = groups.find(findRoot(f.parent, p));
    if (it == groups.end()) continue;
    it->second.pieces.push_back(p);
    if (f.incomplete[p]) it->second.complete = false;
  }
  return groups;
}

// Joins a group's pieces in the order of the chains that chosen makes (the follower of
// each end): each end with its follower, from the chains' starts.
void joinChains(const Group& group, const std::vector<uint32_t>& chosen,
                std::vector<Piece>* pieces) {
  std::unordered_map<uint32_t, uint32_t> next;
  std::vector<uint32_t> followed;
  for (size_t e = 0; e < chosen.size(); ++e) {
    if (chosen[e] == None) continue;
    next[group.ends[e]] = chosen[e];
    followed.push_back(chosen[e]);
  }
  for (uint32_t start : group.pieces) {
    if (std::find(followed.begin(), followed.end(), start) != followed.end()) continue;
    for (auto it = next.find(start); it != next.end(); it = next.find(it->second)) {
      Piece& into = (*pieces)[start];
      join(into, (*pieces)[it->second]);
    }
  }
}

}  // namespace

void joinByRecords(const std::vector<RecordShape>& records, const ClockLinks& links,
                   std::vector<Piece>* pieces) {
  Followings followings = followingsOf(links, *pieces);
  std::map<uint32_t, Group> groups = groupsOf(followings);
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> shapes;
  for (const RecordShape& record : records)
    shapes[{record.clusters, record.fill}] += 1;
  for (auto& [root, group] : groups) {
    if (!group.complete || group.ends.size() > MaxJoinEnds) continue;
    joinChains(group, Choice(group, *pieces, shapes).decide(), pieces);
  }
  pieces->erase(std::remove_if(pieces->begin(), pieces->end(),
                               [](const Piece& piece) { return piece.item.clusterCount == 0; }),
                pieces->end());
}
