#include "image/image_plan.h"

#include <algorithm>

#include "catalogue/node_store.h"
#include "catalogue/tree_control.h"
#include "disk/chain_map.h"
#include "disk/fat.h"
#include "disk/recorder_disk.h"
#include "recover/recovery.h"
#include "recover/saved_search.h"

namespace {

// The bytes not yet in any area, handed out to the areas in turn.
class Planner {
 public:
  Planner(uint64_t size, ImagePlan* plan) : taken_(size), plan_(plan) {
    plan_->deviceSize = size;
    for (auto& area : plan_->areas)
      area.clear();
  }

  // Adds what of the bytes no area has yet to area; what it added goes to added (may be
  // null).
  void add(int area, uint64_t pos, uint64_t end, std::vector<MapSpan>* added = nullptr) {
    end = std::min(end, taken_.size());
    if (pos >= end) return;
    std::vector<MapSpan>& spans = plan_->areas[area];
    taken_.forEach(pos, end, [&](const MapBlock& block) {
      if (block.status == MapFinished) return;
      MapSpan span{block.pos, block.pos + block.size};
      if (!spans.empty() && spans.back().end == span.pos) {
        spans.back().end = span.end;
      } else {
        spans.push_back(span);
      }
      if (added) {
        if (!added->empty() && added->back().end == span.pos) {
          added->back().end = span.end;
        } else {
          added->push_back(span);
        }
      }
    });
    taken_.set(pos, end - pos, MapFinished);
  }

  void addCluster(int area, uint32_t cluster, std::vector<MapSpan>* added = nullptr) {
    const RecorderDisk& disk = recorderDisk;
    if (cluster == 0 || cluster >= disk.fs1ClusterCount) return;
    uint64_t start = fs1ClusterOffset(cluster);
    add(area, start, start + LargeClusterSize, added);
  }

 private:
  ImageMap taken_;
  ImagePlan* plan_;
};

uint64_t sectorOffset(uint64_t sector) {
  return sector * SectorSize;
}

// The clusters of a file's chain, as far as it goes for size bytes, each with the
// file's bytes in it.
template <typename Visit>
void visitChain(uint32_t first, uint64_t size, Visit visit) {
  const RecorderDisk& disk = recorderDisk;
  if (!disk.fat1.bytes) return;
  uint64_t wanted = largeClustersOf(size);
  uint64_t count = std::min<uint64_t>(wanted, chainFate(first).clusters);
  uint32_t cluster = first;
  for (uint64_t k = 0; k < count; ++k) {
    if (cluster == 0 || cluster >= disk.fat1.count) return;
    visit(cluster, std::min<uint64_t>(LargeClusterSize, size - k * LargeClusterSize));
    cluster = fatEntry(disk.fat1, cluster);
  }
}

bool isFile(uint16_t kind) {
  return kind != KindFolder && kind != KindTitle;
}

// The tree's items below item, depth first, in the tree's order.
template <typename Visit>
void walkTree(TreeItem item, Visit visit) {
  for (TreeItem child = tree().firstChild(item); child != NoItem;
       child = tree().nextSibling(child)) {
    intptr_t param = -1;
    if (tree().getItem(child, nullptr, 0, nullptr, &param, nullptr) == 0 && param >= 0 &&
        static_cast<uint32_t>(param) < nodeStore.count)
      visit(static_cast<int>(param));
    walkTree(child, visit);
  }
}

void planMetadata(Planner& planner, const std::vector<MapSpan>& scanned) {
  const RecorderDisk& disk = recorderDisk;
  // The boot sectors and what lies before FAT 1, FAT 1, and the room of FAT 2 behind it.
  planner.add(AreaMetadata, 0, sectorOffset(disk.fat1Start));
  planner.add(AreaMetadata, sectorOffset(disk.fat1Start),
              sectorOffset(uint64_t{disk.fat1Start} + disk.fat1Sectors));
  if (disk.fat2.loaded) {
    planner.add(AreaMetadata, sectorOffset(disk.fat2Found),
                sectorOffset(uint64_t{disk.fat2Found} + disk.fat2Sectors));
  }
  for (const MapSpan& span : scanned)
    planner.add(AreaMetadata, span.pos, span.end);
  // Every directory cluster of the tree (the ones the scan could not read among them).
  planner.addCluster(AreaMetadata, 1);
  if (disk.rootNext != 0) planner.addCluster(AreaMetadata, disk.rootNext);
  for (uint32_t i = 0; i < nodeStore.count; ++i) {
    const CatalogueNode& node = nodeStore.nodes[i];
    if (node.info.kind == KindFolder) planner.addCluster(AreaMetadata, node.info.firstCluster);
  }
  if (disk.fs2ClusterCount > 1) {
    uint64_t root = sectorOffset(fs2ClusterSector(1));
    planner.add(AreaMetadata, root, root + SmallClusterSize);
  }
}

void planFiles(Planner& planner, std::vector<PlannedFile>* files) {
  if (!nodeStore.nodes) return;
  std::vector<int> order;
  for (TreeItem root = tree().root(); root != NoItem; root = tree().nextSibling(root)) {
    walkTree(root, [&](int node) {
      if (isFile(nodeStore.nodes[node].info.kind)) order.push_back(node);
    });
  }
  // The chosen files first, each group in the tree's order.
  std::stable_partition(order.begin(), order.end(),
                        [](int node) { return nodeStore.nodes[node].chosenMark != 0; });
  for (int node : order) {
    const NodeInfo& info = nodeStore.nodes[node].info;
    PlannedFile file;
    file.node = node;
    visitChain(info.firstCluster, info.size, [&](uint32_t cluster, uint64_t bytes) {
      uint64_t start = fs1ClusterOffset(cluster);
      if (!file.spans.empty() && file.spans.back().end == start) {
        file.spans.back().end = start + bytes;
      } else {
        file.spans.push_back({start, start + bytes});
      }
      planner.addCluster(AreaUsed, cluster);
    });
    if (files) files->push_back(std::move(file));
  }
}

void planFound(Planner& planner) {
  const RecorderDisk& disk = recorderDisk;
  // The saved search of this disk, as it was when saved or as it is now: it only orders
  // the reads, and every free cluster follows it in the same area.
  SearchKey key;
  key.disk = disk.identity;
  RecoveryList saved;
  if (!diskLost()) loadSavedSearch(key, &saved);
  for (const RecoveredItem& item : saved.items)
    for (uint32_t cluster : itemClusters(item))
      planner.addCluster(AreaFound, cluster);
  if (!disk.fat1.bytes) return;
  uint32_t count = std::min(disk.fat1.count, disk.fs1ClusterCount);
  for (uint32_t cluster = 2; cluster < count; ++cluster)
    if (fatEntry(disk.fat1, cluster) == FatFree) planner.addCluster(AreaFound, cluster);
}

void planRest(Planner& planner, uint64_t deviceSize) {
  const RecorderDisk& disk = recorderDisk;
  if (disk.fs1ClusterCount != NoDiskClusterCount) {
    uint64_t fs1 = sectorOffset(disk.fs1DataStart);
    planner.add(
        AreaRest, fs1,
        fs1 + uint64_t{disk.fs1ClusterCount > 0 ? disk.fs1ClusterCount - 1 : 0} * LargeClusterSize);
    uint64_t fs2 = sectorOffset(disk.fs2DataStart);
    planner.add(
        AreaRest, fs2,
        fs2 + uint64_t{disk.fs2ClusterCount > 0 ? disk.fs2ClusterCount - 1 : 0} * SmallClusterSize);
  }
  planner.add(AreaRest, 0, deviceSize);
}

}  // namespace

void buildImagePlan(uint64_t deviceSize, const std::vector<MapSpan>& scanned, ImagePlan* plan,
                    std::vector<PlannedFile>* files) {
  if (files) files->clear();
  Planner planner(deviceSize, plan);
  planMetadata(planner, scanned);
  planFiles(planner, files);
  planFound(planner);
  planRest(planner, deviceSize);
}

uint64_t spanBytes(const std::vector<MapSpan>& spans) {
  uint64_t total = 0;
  for (const MapSpan& span : spans)
    total += span.end - span.pos;
  return total;
}
