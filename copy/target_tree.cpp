#include "copy/target_tree.h"

#include <algorithm>

#include "base/boxes.h"
#include "base/messages.h"
#include "catalogue/node_store.h"
#include "catalogue/title_join.h"
#include "catalogue/tree_control.h"
#include "copy/safe_name.h"
#include "copy/target_file.h"
#include "copy/target_names.h"
#include "platform/system.h"

namespace {

struct Builder {
  TargetTree* tree;
  bool joinTitles;
};

bool taken(const TargetTree& tree, int folder, const std::string& name) {
  return tree.named.count({folder, name}) != 0;
}

// The name as the copy writes it into folder: the safe name, or its first free
// numbered variant when an entry has it. Empty when no numbered name fits.
std::string freeName(const TargetTree& tree, int folder, const std::string& safe) {
  if (!taken(tree, folder, safe)) return safe;
  char numbered[TargetPathSize];
  for (unsigned long n = 1;; ++n) {
    if (numberedPath(safe.c_str(), n, numbered, sizeof numbered) != 0) return std::string();
    if (!taken(tree, folder, numbered)) return numbered;
  }
}

int addEntry(TargetTree& tree, int folder, const std::string& name, TargetEntry entry) {
  if (name.empty()) return -1;
  int index = static_cast<int>(tree.entries.size());
  entry.name = name;
  entry.parent = folder;
  tree.entries.push_back(std::move(entry));
  tree.entries[folder].children.push_back(index);
  tree.named[{folder, name}] = index;
  return index;
}

std::string safeFormOf(const char* name) {
  char safe[SafeNameSize];
  safeName(name, safe, sizeof safe);
  return safe;
}

void addFile(TargetTree& tree, int folder, const char* name, const NodeInfo& info,
             std::vector<int> nodes) {
  TargetEntry entry;
  entry.nodes = std::move(nodes);
  entry.size = info.size;
  // A date that does not convert leaves the copy's times as the system set them.
  entry.dated = sys.localToUtc(nodeLocalTime(info), &entry.modifiedUtc) == 0;
  addEntry(tree, folder, freeName(tree, folder, safeFormOf(name)), std::move(entry));
}

// The folder the copy writes a folder's items into: the first of the safe name and its
// numbered variants that is a folder written before or is free (a file took the name).
int addFolder(TargetTree& tree, int folder, const char* name) {
  std::string safe = safeFormOf(name);
  char numbered[TargetPathSize];
  for (unsigned long n = 0;; ++n) {
    if (n > 0 && numberedPath(safe.c_str(), n, numbered, sizeof numbered) != 0) return -1;
    std::string candidate = n == 0 ? safe : numbered;
    auto found = tree.named.find({folder, candidate});
    if (found == tree.named.end()) {
      TargetEntry entry;
      entry.isFolder = true;
      return addEntry(tree, folder, candidate, std::move(entry));
    }
    if (tree.entries[found->second].isFolder) return found->second;
  }
}

// The items below item, in tree order, as copyFolderFiles writes them.
int addItems(Builder& builder, int folder, TreeItem item) {
  TargetTree& target = *builder.tree;
  for (TreeItem child = tree().firstChild(item); child != NoItem;
       child = tree().nextSibling(child)) {
    int index = nodeOfItem(child);
    if (index < 0) return -1;
    if (static_cast<uint32_t>(index) >= nodeStore.count)
      return showError(messageText(MsgTreeItemError));
    const CatalogueNode& node = nodeStore.nodes[index];
    JoinedTitle joined;
    if (builder.joinTitles && node.info.kind == KindTitle && joinTitle(index, &joined) == 0) {
      addFile(target, folder, joined.name, joined.info, joined.parts);
      continue;
    }
    bool isFolder = node.info.kind == KindFolder || node.info.kind == KindTitle;
    if (!isFolder) addFile(target, folder, node.name, node.info, {index});
    // A folder's items, and those of a file that has items below it (a damaged root
    // whose first record is a file), go into a folder named as the item.
    if (tree().firstChild(child) == NoItem) continue;
    int sub = addFolder(target, folder, node.name);
    if (sub >= 0 && addItems(builder, sub, child) != 0) return -1;
  }
  return 0;
}

}  // namespace

int buildTargetTree(bool joinTitles, TargetTree* tree) {
  *tree = TargetTree{};
  TargetEntry top;
  top.isFolder = true;
  tree->entries.push_back(top);
  Builder builder{tree, joinTitles};
  TreeItem root = ::tree().root();
  if (root == NoItem) return 0;
  return addItems(builder, 0, root);
}

int addListedFolder(TargetTree* tree, const char* name, const std::vector<ListedFile>& files) {
  TargetEntry folder;
  folder.isFolder = true;
  int index = addEntry(*tree, 0, freeName(*tree, 0, safeFormOf(name)), std::move(folder));
  if (index < 0) return -1;
  for (const ListedFile& file : files) {
    TargetEntry entry;
    entry.clusters = file.clusters;
    entry.firstOffset = file.firstOffset;
    entry.size = file.node.info.size;
    entry.dated = sys.localToUtc(nodeLocalTime(file.node.info), &entry.modifiedUtc) == 0;
    addEntry(*tree, index, freeName(*tree, index, safeFormOf(file.node.name)), std::move(entry));
  }
  return index;
}

int findTargetChild(const TargetTree& tree, int folder, const std::string& name) {
  auto found = tree.named.find({folder, name});
  return found == tree.named.end() ? -1 : found->second;
}

int findTargetPath(const TargetTree& tree, const std::string& path) {
  int entry = 0;
  size_t from = 0;
  while (entry >= 0 && from < path.size()) {
    size_t slash = path.find('/', from);
    if (slash == std::string::npos) slash = path.size();
    if (slash > from) {
      if (!tree.entries[entry].isFolder) return -1;
      entry = findTargetChild(tree, entry, path.substr(from, slash - from));
    }
    from = slash + 1;
  }
  return entry;
}

void indexTargetFile(const TargetTree& tree, int entry, TargetFileIndex* index) {
  const TargetEntry& file = tree.entries[entry];
  *index = TargetFileIndex{};
  index->size = file.size;
  uint64_t start = 0;
  if (file.nodes.empty() && !file.clusters.empty()) {
    index->starts.push_back(0);
    index->pieces.emplace_back();
    index->offset = file.firstOffset;
    indexClusterList(file.clusters, file.size + file.firstOffset, &index->pieces.back());
    return;
  }
  for (int node : file.nodes) {
    const NodeInfo& info = nodeStore.nodes[node].info;
    index->starts.push_back(start);
    index->pieces.emplace_back();
    indexClusters(info.firstCluster, info.size, &index->pieces.back());
    start += info.size;
  }
}

int readTargetFile(TargetFileIndex& index, uint64_t offset, void* out, uint32_t count,
                   uint32_t* done) {
  *done = 0;
  if (offset >= index.size) return IndexedReadDone;
  count = static_cast<uint32_t>(std::min<uint64_t>(count, index.size - offset));
  auto* bytes = static_cast<uint8_t*>(out);
  // The piece that holds offset: the last one that starts at or before it.
  size_t piece =
      std::upper_bound(index.starts.begin(), index.starts.end(), offset) - index.starts.begin() - 1;
  uint32_t left = count;
  while (left > 0 && piece < index.pieces.size()) {
    ClusterIndex& part = index.pieces[piece];
    uint64_t within = offset - index.starts[piece] + index.offset;
    if (within < part.size) {
      auto length = static_cast<uint32_t>(std::min<uint64_t>(left, part.size - within));
      int result = readIndexed(part, within, bytes, length);
      if (result != IndexedReadDone) return result;
      bytes += length;
      offset += length;
      left -= length;
    }
    ++piece;
  }
  if (left > 0) return IndexedReadPastChain;
  *done = count;
  return IndexedReadDone;
}
