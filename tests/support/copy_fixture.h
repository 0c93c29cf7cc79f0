// The base of copy and selection tests: the catalogue built as the scan would build it
// (nodes in the node store, items in the in-memory tree with the node index as their
// parameter), a recorder disk image opened with FAT 1 loaded, and the scripted
// dialogs and main window of a copy.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/node_store.h"
#include "tests/support/engine_test.h"

class CopyTest : public EngineTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Saves the image as drive 0 and opens it with FAT 1 loaded.
  void openDisk(const image::DiskImage& disk);

  // Catalogue items. parent NoItem makes a top-level item (the root HDD_LG).
  TreeItem addFolder(TreeItem parent, const std::string& name);
  TreeItem addFile(TreeItem parent, const std::string& name, uint32_t firstCluster, uint64_t size,
                   const image::Stamp& stamp = image::Stamp{});
  // A title folder and a part in it (its titleNode set to the title's node).
  TreeItem addTitle(TreeItem parent, const std::string& name);
  TreeItem addPart(TreeItem title, const std::string& name, uint32_t firstCluster, uint64_t size,
                   const image::Stamp& stamp = image::Stamp{});

  static int nodeOf(TreeItem item);
  static CatalogueNode& node(TreeItem item);
  static NodeInfo fileInfo(uint32_t firstCluster, uint64_t size, const image::Stamp& stamp);

  // Path of name inside folder with the platform's separator.
  static std::string join(const std::string& folder, const std::string& name);
  static bool exists(const std::string& path);
  // The bytes of a file, all of them (none when it cannot be read).
  static std::vector<uint8_t> readBytes(const std::string& path);
  // Whether the file holds exactly size bytes of the pattern of seed.
  static bool holdsPattern(const std::string& path, uint64_t seed, uint64_t size);
  static std::string itemText(TreeItem item);
  static unsigned itemState(TreeItem item);

 private:
  TreeItem insertNode(TreeItem parent, const std::string& name, const NodeInfo& info);
};
