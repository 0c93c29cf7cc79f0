// The saved search: written beside the configuration, read back as it was, ignored when
// short, altered or of another disk; the search run again only when asked; the disk's
// identity by its size, boot sectors and FAT 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "catalogue/directory_scan.h"
#include "copy/existing_files.h"
#include "copy/target_file.h"
#include "disk/recorder_disk.h"
#include "platform/system.h"
#include "recover/recovery.h"
#include "recover/saved_search.h"
#include "tests/support/copy_fixture.h"
#include "tests/support/image_recovery.h"

namespace {

std::string gConfig;

int testConfigPath(char* out, size_t size, bool) {
  if (gConfig.size() + 1 > size) return -1;
  memcpy(out, gConfig.c_str(), gConfig.size() + 1);
  return 0;
}

// Counts the reads of the disk's data clusters.
int (*gRead)(OsHandle, void*, uint32_t, uint32_t*) = nullptr;
uint32_t gReads = 0;
int countedRead(OsHandle file, void* buffer, uint32_t size, uint32_t* done) {
  ++gReads;
  return gRead(file, buffer, size, done);
}

class SavedSearchTest : public CopyTest {
 protected:
  void SetUp() override {
    CopyTest::SetUp();
    setExistingFilesView(nullptr);
    gConfig = folder() + "/ravelin.conf";
    sys.configPath = testConfigPath;
    saveDrive(0, image::recoveryImage(image::packStreams()));
    attach(1);
    ASSERT_EQ(scanDisk(), 0);
    ASSERT_EQ(searchKey(&identity_), 0);
    findRecoveries("Searching", &list_);
    ASSERT_TRUE(list_.finished());
  }

  static void expectSame(const RecoveryList& a, const RecoveryList& b) {
    ASSERT_EQ(a.items.size(), b.items.size());
    for (size_t i = 0; i < a.items.size(); ++i) {
      EXPECT_TRUE(sameRecording(a.items[i], b.items[i])) << i;
      EXPECT_EQ(a.items[i].complete, b.items[i].complete);
      EXPECT_EQ(a.items[i].possible, b.items[i].possible);
      EXPECT_EQ(+a.items[i].info.year, +b.items[i].info.year);
    }
    EXPECT_EQ(recoveryTable(a, "\n"), recoveryTable(b, "\n"));
    EXPECT_EQ(a.searched, b.searched);
    EXPECT_EQ(a.bytesRead, b.bytesRead);
  }

  SearchKey identity_;
  RecoveryList list_;
};

TEST_F(SavedSearchTest, ReadBackAsItWasAndIgnoredWhenDamaged) {
  std::string bytes = searchBytes(identity_, list_);
  RecoveryList back;
  ASSERT_TRUE(readSearchBytes(identity_, bytes, &back));
  expectSame(list_, back);

  // Cut anywhere, or any byte changed: ignored, and the list given is left alone.
  for (size_t length = 0; length < bytes.size(); length += 1 + length / 3) {
    RecoveryList untouched;
    EXPECT_FALSE(readSearchBytes(identity_, bytes.substr(0, length), &untouched)) << length;
    EXPECT_TRUE(untouched.items.empty());
  }
  for (size_t at = 0; at < bytes.size(); at += 1 + at / 5) {
    std::string altered = bytes;
    altered[at] = static_cast<char>(altered[at] ^ 0x10);
    EXPECT_FALSE(readSearchBytes(identity_, altered, &back)) << at;
  }
  // Another disk: another FAT 1, or other boot sectors.
  SearchKey other = identity_;
  other.fatHash ^= 1;
  EXPECT_FALSE(readSearchBytes(other, bytes, &back));
  other = identity_;
  other.disk.bootSectors[1][100] ^= 1;
  EXPECT_FALSE(readSearchBytes(other, bytes, &back));
}

TEST_F(SavedSearchTest, TheSearchIsSavedAndUsedAgainUntilAskedToSearchAgain) {
  RecoveryList first;
  RecoveryList loaded;
  EXPECT_FALSE(loadSavedSearch(identity_, &loaded));
  bool fromSaved = true;
  runRecoverySearch("Searching", false, &first, nullptr, &fromSaved);
  EXPECT_FALSE(fromSaved);
  // What a window that opens again shows, without a search.
  ASSERT_TRUE(loadSavedSearch(identity_, &loaded));
  expectSame(first, loaded);
  std::string path = savedSearchPath(identity_);
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(path.rfind(gConfig + ".recovery-", 0), 0u);

  // Used again: no data cluster read.
  gRead = sys.readFile;
  sys.readFile = countedRead;
  gReads = 0;
  RecoveryList second;
  runRecoverySearch("Searching", false, &second, nullptr, &fromSaved);
  sys.readFile = gRead;
  EXPECT_TRUE(fromSaved);
  EXPECT_LT(gReads, 4u);
  expectSame(first, second);

  // Asked again: a new search, the saved list given beside it.
  RecoveryList third;
  RecoveryList saved;
  runRecoverySearch("Searching", true, &third, &saved, &fromSaved);
  EXPECT_FALSE(fromSaved);
  expectSame(first, saved);
  expectSame(first, third);

  // A saved file that was altered is not trusted: the disk is searched.
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  bytes[bytes.size() / 2] ^= 0x01;
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  RecoveryList fourth;
  runRecoverySearch("Searching", false, &fourth, nullptr, &fromSaved);
  EXPECT_FALSE(fromSaved);
  expectSame(first, fourth);
  EXPECT_FALSE(std::filesystem::exists(path + TemporaryNameMark + "1"));
}

TEST_F(SavedSearchTest, IdsAreWhereItemsStartAndHoldFromRunToRun) {
  RecoveryList again;
  findRecoveries("Searching", &again);
  for (const RecoveredItem& item : list_.items) {
    std::string id = recoveredId(item);
    EXPECT_EQ(id.substr(0, id.find('.')), std::to_string(item.firstCluster));
    int found = findRecoveredId(again, id);
    ASSERT_GE(found, 0) << id;
    EXPECT_TRUE(sameRecording(item, again.items[found])) << id;
  }
  EXPECT_EQ(findRecoveredId(list_, "0"), -1);
  EXPECT_EQ(findRecoveredId(list_, "x"), -1);
}

}  // namespace
