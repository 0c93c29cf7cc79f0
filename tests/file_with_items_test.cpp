// A tree item that is a file and has items below it: on the other series a root whose
// first record is a file (not ".") puts that file at depth 1 and every other recording
// below it. The copy of the whole disk, the mounted disk's tree and the catalogue export
// reach every recording: the file is written and its items go into a folder named as the
// file, numbered as the file took the name.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/catalogue_export.h"
#include "base/main_view.h"
#include "catalogue/directory_scan.h"
#include "catalogue/node_store.h"
#include "catalogue/tree_control.h"
#include "copy/copy_commands.h"
#include "copy/existing_files.h"
#include "copy/target_checks.h"
#include "copy/target_tree.h"
#include "tests/support/engine_test.h"
#include "tests/support/tree_dump.h"

namespace {

namespace fs = std::filesystem;
using image::DiskImage;
using image::Series;

constexpr uint64_t Cluster = 524288;
constexpr int Recordings = 6;

uint64_t sizeOf(int i) {
  return 1000 + static_cast<uint64_t>(i) * (Cluster + 77);
}

class FileWithItemsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    useStoredNames();
    setMainWindowView(fake::mainWindowView());
    setTargetDialogsView(fake::targetDialogsView());
    setExistingFilesView(fake::existingFilesView());
    resetCopyCommands();
    resetTargetChecks();
    resetExistingMode();
  }

  void TearDown() override {
    resetCopyCommands();
    setMainWindowView(nullptr);
    setTargetDialogsView(nullptr);
    setExistingFilesView(nullptr);
    EngineTest::TearDown();
  }

  // The root's records: REC0.str to REC5.str and nothing before them; REC0 is at
  // depth 1 and the others below it. The folder MEDIA of the recordings stays empty.
  void scanDamagedRoot() {
    DiskImage disk(Series::Other);
    disk.records(DiskImage::Root).clear();
    for (int i = 0; i < Recordings; ++i)
      disk.addFile(DiskImage::Root, "REC" + std::to_string(i), "str", sizeOf(i), {}, 20 + i);
    saveDrive(0, disk);
    attach(1);
    ASSERT_EQ(scanDisk(), 0);
    fake::boxes.clear();
    TreeItem first = findItem("REC0.str");
    ASSERT_NE(first, NoItem);
    int below = 0;
    for (TreeItem child = tree().firstChild(first); child != NoItem;
         child = tree().nextSibling(child))
      ++below;
    ASSERT_EQ(below, Recordings - 1);
  }

  // Where each recording is written: below the folder the copy or the mount starts at.
  static std::map<std::string, int> expectedFiles() {
    std::map<std::string, int> files = {{"REC0.str", 0}};
    for (int i = 1; i < Recordings; ++i)
      files["REC0.001.str/REC" + std::to_string(i) + ".str"] = i;
    return files;
  }

  static bool holdsPattern(const std::string& path, uint64_t seed, uint64_t size) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> got((std::istreambuf_iterator<char>(in)), {});
    std::vector<uint8_t> want(size);
    image::fillPattern(seed, 0, want.data(), want.size());
    return got == want;
  }

  // Every file below root, by its path relative to root with '/'.
  static std::vector<std::string> filesBelow(const std::string& root) {
    std::vector<std::string> files;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
      if (!item.is_directory()) files.push_back(fs::relative(item.path(), root).generic_string());
    }
    std::sort(files.begin(), files.end());
    return files;
  }
};

TEST_F(FileWithItemsTest, WholeDiskCopyWritesTheFileAndItsItems) {
  scanDamagedRoot();
  std::string target = folder();
  fake::targets.folders.push_back(target);
  ASSERT_EQ(copyItem(tree().root()), 0);
  EXPECT_TRUE(fake::boxes.empty());
  EXPECT_EQ(copyJob.fileCount, static_cast<uint32_t>(Recordings));
  EXPECT_EQ(copySummary.filesCopied, static_cast<uint32_t>(Recordings));
  std::string disk = target + "/HDD_LG";
  std::vector<std::string> want;
  for (const auto& [path, i] : expectedFiles()) {
    want.push_back(path);
    EXPECT_TRUE(holdsPattern(disk + "/" + path, 20 + i, sizeOf(i))) << path;
  }
  EXPECT_EQ(filesBelow(disk), want);

  // Copied again into the same folder, every file skipped: the folder of the items is
  // the one written before, not a new numbered one.
  fake::targets.folders.push_back(target);
  fake::existing.existingAnswers.push_back(ExistingSkipAll);
  ASSERT_EQ(copyItem(tree().root()), 0);
  EXPECT_EQ(copySummary.filesSkipped, static_cast<uint32_t>(Recordings));
  EXPECT_EQ(filesBelow(disk), want);
}

// Where the first numbered name is a file already (the user's own), the folder of the
// items takes the next one; the file stays as it was.
TEST_F(FileWithItemsTest, ItemsFolderPassesOverAFileOfTheNumberedName) {
  scanDamagedRoot();
  std::string target = folder();
  fs::create_directories(target + "/HDD_LG");
  std::ofstream(target + "/HDD_LG/REC0.001.str") << "mine";
  fake::targets.folders.push_back(target);
  ASSERT_EQ(copyItem(tree().root()), 0);
  std::vector<std::string> want = {"REC0.001.str",
                                   "REC0.002.str/REC1.str",
                                   "REC0.002.str/REC2.str",
                                   "REC0.002.str/REC3.str",
                                   "REC0.002.str/REC4.str",
                                   "REC0.002.str/REC5.str",
                                   "REC0.str"};
  EXPECT_EQ(filesBelow(target + "/HDD_LG"), want);
  std::ifstream mine(target + "/HDD_LG/REC0.001.str");
  std::string text;
  mine >> text;
  EXPECT_EQ(text, "mine");
}

TEST_F(FileWithItemsTest, MountedTreeHoldsTheFileAndItsItems) {
  scanDamagedRoot();
  TargetTree tree;
  ASSERT_EQ(buildTargetTree(false, &tree), 0);
  for (const auto& [path, i] : expectedFiles()) {
    SCOPED_TRACE(path);
    int entry = findTargetPath(tree, "/" + path);
    ASSERT_GE(entry, 0);
    ASSERT_FALSE(tree.entries[entry].isFolder);
    ASSERT_EQ(tree.entries[entry].size, sizeOf(i));
    TargetFileIndex index;
    indexTargetFile(tree, entry, &index);
    std::vector<uint8_t> got(sizeOf(i));
    uint32_t done = 0;
    ASSERT_EQ(readTargetFile(index, 0, got.data(), static_cast<uint32_t>(got.size()), &done),
              IndexedReadDone);
    std::vector<uint8_t> want(sizeOf(i));
    image::fillPattern(20 + i, 0, want.data(), want.size());
    EXPECT_TRUE(got == want);
  }
  int folder = findTargetPath(tree, "/REC0.001.str");
  ASSERT_GE(folder, 0);
  EXPECT_TRUE(tree.entries[folder].isFolder);
  EXPECT_EQ(tree.entries[folder].children.size(), static_cast<size_t>(Recordings - 1));
}

TEST_F(FileWithItemsTest, ExportWritesTheFileFollowedByItsItems) {
  scanDamagedRoot();
  std::string path = folder() + "/catalogue.txt";
  ASSERT_EQ(writeCatalogueTo(path.c_str()), 0);
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string written = text.str();
  size_t first = written.find("REC0.str");
  ASSERT_NE(first, std::string::npos) << written;
  for (int i = 1; i < Recordings; ++i) {
    size_t at = written.find("\r\n  REC" + std::to_string(i) + ".str");
    EXPECT_NE(at, std::string::npos) << i << "\n" << written;
    EXPECT_GT(at, first) << i;
  }
}

}  // namespace
