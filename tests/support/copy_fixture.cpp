/*
 * Builds a catalogue by hand for copy and selection tests: each item added gets a node in the node
 * store and a tree item whose parameter is that node's index. The way from an item back to its
 * node therefore goes through the tree. Set-up puts the scripted views and the node store in place
 * after the base has reset the engine, and tear-down undoes the copy's own state before the base
 * does the rest. The remaining helpers check copied files and the state of tree items.
 */
#include "tests/support/copy_fixture.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/main_view.h"
#include "catalogue/selection.h"
#include "catalogue/tree_control.h"
#include "copy/copy_commands.h"
#include "copy/existing_files.h"
#include "copy/extract.h"
#include "copy/target_checks.h"
#include "disk/fat.h"
#include "disk/recorder_disk.h"
#include "platform/system.h"

void CopyTest::SetUp() {
  EngineTest::SetUp();
  setMainWindowView(fake::mainWindowView());
  setTargetDialogsView(fake::targetDialogsView());
  setExistingFilesView(fake::existingFilesView());
  // Has to succeed before an item is added, because insertNode writes straight into the store's
  // array.
  ASSERT_EQ(takeNodeStore(), 0);
}

void CopyTest::TearDown() {
  // A target that a test left open is closed here, while the system table it was opened with is
  // still in place; the base tear-down sets the table up anew.
  if (currentTarget != NoHandle) sys.closeHandle(currentTarget);
  currentTarget = NoHandle;
  setMainWindowView(nullptr);
  setTargetDialogsView(nullptr);
  setExistingFilesView(nullptr);
  EngineTest::TearDown();
}

void CopyTest::openDisk(const image::DiskImage& disk) {
  saveDrive(0, disk);
  attach(1);
  ASSERT_EQ(findRecorderDisk(), 0);
  ASSERT_EQ(loadFat1(), 0);
  // Drops the boxes shown while opening, so that a test sees just those of its own steps.
  fake::boxes.clear();
}

TreeItem CopyTest::insertNode(TreeItem parent, const std::string& name, const NodeInfo& info) {
  // The next free slot; the count goes up only after the item is in the tree. No limit is checked
  // here, so a test must stay within the store's capacity.
  uint32_t index = nodeStore.count;
  CatalogueNode& node = nodeStore.nodes[index];
  memset(&node, 0, sizeof node);
  snprintf(node.name, sizeof node.name, "%s", name.c_str());
  node.info = info;
  node.entryIndex = NoEntry;
  // A top-level item has depth 0 and each level below adds one: a part in a title under the root
  // gets depth 2.
  node.depth =
      parent == NoItem ? 0 : static_cast<uint16_t>(nodeStore.nodes[nodeOf(parent)].depth + 1);
  // The tree text of everything but a folder starts with two spaces, while the node keeps the bare
  // name. Tests that compare item texts have to expect them.
  std::string text = info.kind == KindFolder ? name : "  " + name;
  int icon = info.kind == KindFolder ? IconFolder : info.kind == KindTitle ? IconTitle : IconVro;
  TreeItem item =
      tree().insert(parent, InsertLast, text.c_str(), icon, static_cast<intptr_t>(index));
  ++nodeStore.count;
  return item;
}

NodeInfo CopyTest::fileInfo(uint32_t firstCluster, uint64_t size, const image::Stamp& stamp) {
  NodeInfo info;
  memset(&info, 0, sizeof info);
  info.kind = KindFile;
  info.firstCluster = firstCluster;
  info.size = size;
  info.year = stamp.year;
  info.month = stamp.month;
  info.day = stamp.day;
  info.hour = stamp.hour;
  info.minute = stamp.minute;
  info.second = stamp.second;
  return info;
}

TreeItem CopyTest::addFolder(TreeItem parent, const std::string& name) {
  return insertNode(parent, name, folderInfo());
}

TreeItem CopyTest::addFile(TreeItem parent, const std::string& name, uint32_t firstCluster,
                           uint64_t size, const image::Stamp& stamp) {
  return insertNode(parent, name, fileInfo(firstCluster, size, stamp));
}

TreeItem CopyTest::addTitle(TreeItem parent, const std::string& name) {
  NodeInfo info;
  memset(&info, 0, sizeof info);
  info.kind = KindTitle;
  return insertNode(parent, name, info);
}

TreeItem CopyTest::addPart(TreeItem title, const std::string& name, uint32_t firstCluster,
                           uint64_t size, const image::Stamp& stamp) {
  TreeItem item = addFile(title, name, firstCluster, size, stamp);
  // Set after the insertion, since addFile clears the node and knows nothing of titles. The title
  // must already be in the tree to have an index.
  node(item).titleNode = static_cast<uint16_t>(nodeOf(title));
  return item;
}

int CopyTest::nodeOf(TreeItem item) {
  // Stays -1 if the tree writes no parameter. node() uses the result as an array index unchecked,
  // so it needs an item that exists.
  intptr_t param = -1;
  tree().getItem(item, nullptr, 0, nullptr, &param, nullptr);
  return static_cast<int>(param);
}

CatalogueNode& CopyTest::node(TreeItem item) {
  return nodeStore.nodes[nodeOf(item)];
}

std::string CopyTest::join(const std::string& folder, const std::string& name) {
  return folder + sys.separator + name;
}

std::vector<uint8_t> CopyTest::readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

bool CopyTest::exists(const std::string& path) {
  FileEntry entry;
  return sys.findFile(path.c_str(), &entry) == 1;
}

// Compares in pieces of 1 MiB, so that large copies need not fit in memory. The pattern is
// generated for each piece at its offset in the file: 1.5 MiB is checked as 1048576 bytes at 0 and
// 524288 bytes at 1048576.
bool CopyTest::holdsPattern(const std::string& path, uint64_t seed, uint64_t size) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<uint8_t> got(1 << 20);
  std::vector<uint8_t> want(1 << 20);
  uint64_t offset = 0;
  while (true) {
    in.read(reinterpret_cast<char*>(got.data()), static_cast<std::streamsize>(got.size()));
    auto n = static_cast<size_t>(in.gcount());
    if (n == 0) break;
    // A file that is too long fails here, before its surplus is compared.
    if (offset + n > size) return false;
    image::fillPattern(seed, offset, want.data(), n);
    if (memcmp(got.data(), want.data(), n) != 0) return false;
    offset += n;
  }
  // A file that ends early matched as far as it went, and only the total tells it apart. An empty
  // file passes for size 0.
  return offset == size;
}

std::string CopyTest::itemText(TreeItem item) {
  char text[ItemTextSize] = {};
  tree().getItem(item, text, sizeof text, nullptr, nullptr, nullptr);
  return text;
}

unsigned CopyTest::itemState(TreeItem item) {
  unsigned state = 0;
  tree().getItem(item, nullptr, 0, nullptr, nullptr, &state);
  return state;
}
