// The saved search: written beside the configuration, read back as it was, refused when
// short, altered or of another version; used again only for the disk it was made on,
// unchanged: another disk of the model, or the same disk after a recording was made and
// deleted, after a free cluster's packs changed, after MME.DB or FAT 1 changed, is
// searched again and the reason told; the drive's serial number tells disks apart; the
// search run again only when asked; the sectors of FAT 1 that could not be read counted
// once, saved and told.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/recovery_view.h"
#include "base/hash.h"
#include "base/messages.h"
#include "catalogue/directory_scan.h"
#include "catalogue/recording_db.h"
#include "copy/existing_files.h"
#include "copy/target_file.h"
#include "disk/fat.h"
#include "disk/recorder_disk.h"
#include "platform/system.h"
#include "recover/item_packs.h"
#include "recover/recovery.h"
#include "recover/saved_search.h"
#include "tests/support/copy_fixture.h"
#include "tests/support/failing_reads.h"
#include "tests/support/image_recovery.h"

namespace {

constexpr uint64_t Cluster = 524288;

std::string gConfig;

int testConfigPath(char* out, size_t size, bool) {
  if (gConfig.size() + 1 > size) return -1;
  memcpy(out, gConfig.c_str(), gConfig.size() + 1);
  return 0;
}

// Counts the bytes read, and the reads longer than two packs.
int (*gRead)(OsHandle, void*, uint32_t, uint32_t*) = nullptr;
uint64_t gBytesRead = 0;
uint32_t gLongReads = 0;
int countedRead(OsHandle file, void* buffer, uint32_t size, uint32_t* done) {
  gBytesRead += size;
  if (size > 4096) ++gLongReads;
  return gRead(file, buffer, size, done);
}

// The serial number the drive tells, where a test gives one.
std::string gSerial;
int testSerial(OsHandle, char* out, size_t size) {
  if (gSerial.empty() || gSerial.size() + 1 > size) return -1;
  memcpy(out, gSerial.c_str(), gSerial.size() + 1);
  return 0;
}

std::vector<SavedSearch> gTold;
void told(SavedSearch why) {
  gTold.push_back(why);
}

// A disk as it comes from the recorder after formatting: the folder MEDIA, nothing else
// in use; old recordings in its free clusters where the test puts them.
image::DiskImage formattedDisk() {
  image::DiskImage disk(image::Series::Other);
  disk.addFolder(image::DiskImage::Root, "MEDIA");
  return disk;
}

class SavedSearchTest : public CopyTest {
 protected:
  void SetUp() override {
    CopyTest::SetUp();
    setExistingFilesView(nullptr);
    gConfig = folder() + "/ravelin.conf";
    sys.configPath = testConfigPath;
    gSerial.clear();
    sys.driveSerial = testSerial;
    disk_ = image::recoveryImage(image::packStreams(), &layout_);
    open(disk_);
    list_ = fresh();
    ASSERT_EQ(list_.end, SearchFinished);
    key_ = keyNow();
  }

  // The disk in the drive, scanned as the program starts.
  void open(const image::DiskImage& disk) {
    resetRecorderDisk();
    releaseRecordingDatabase();
    saveDrive(0, disk);
    attach(1);
    ASSERT_EQ(scanDisk(), 0);
  }

  static SearchKey keyNow() {
    RecoveryRecords records;
    EXPECT_EQ(prepareRecoveryDisk(&records, nullptr), 0);
    SearchKey key;
    EXPECT_EQ(searchKey(records, &key), 0);
    return key;
  }

  // What a new search of the disk finds, its packs' figures read.
  static RecoveryList fresh() {
    RecoveryList list;
    findRecoveries("Searching", &list);
    EXPECT_EQ(hashItemPacks(&list, nullptr), PacksRead);
    return list;
  }

  static SavedSearch search(bool again, RecoveryList* list, RecoveryList* saved = nullptr) {
    gTold.clear();
    return runRecoverySearch("Searching", again, list, saved, told);
  }

  static void expectSame(const RecoveryList& a, const RecoveryList& b) {
    ASSERT_EQ(a.items.size(), b.items.size());
    for (size_t i = 0; i < a.items.size(); ++i) {
      EXPECT_TRUE(sameRecording(a.items[i], b.items[i])) << i;
      EXPECT_EQ(a.items[i].complete, b.items[i].complete);
      EXPECT_EQ(a.items[i].possible, b.items[i].possible);
      EXPECT_EQ(a.items[i].packHash, b.items[i].packHash);
      EXPECT_EQ(+a.items[i].info.year, +b.items[i].info.year);
    }
    EXPECT_EQ(recoveryTable(a, "\n"), recoveryTable(b, "\n"));
    EXPECT_EQ(a.searched, b.searched);
    EXPECT_EQ(a.bytesRead, b.bytesRead);
    EXPECT_EQ(a.fatSectorsUnreadable, b.fatSectorsUnreadable);
  }

  image::DiskImage disk_;
  image::RecoveryLayout layout_;
  SearchKey key_;
  RecoveryList list_;
};

TEST_F(SavedSearchTest, ReadBackAsItWasAndRefusedWhenDamagedOrOfAnotherVersion) {
  std::string bytes = searchBytes(key_, list_);
  RecoveryList back;
  ASSERT_EQ(readSearchBytes(key_, bytes, &back), SavedSearchUsed);
  expectSame(list_, back);

  // Cut anywhere, or any byte changed: damaged, and the list given is left alone.
  for (size_t length = 0; length < bytes.size(); length += 1 + length / 3) {
    RecoveryList untouched;
    EXPECT_EQ(readSearchBytes(key_, bytes.substr(0, length), &untouched), SavedSearchDamaged)
        << length;
    EXPECT_TRUE(untouched.items.empty());
  }
  for (size_t at = 0; at < bytes.size(); at += 1 + at / 5) {
    std::string altered = bytes;
    altered[at] = static_cast<char>(altered[at] ^ 0x10);
    RecoveryList untouched;
    EXPECT_EQ(readSearchBytes(key_, altered, &untouched), SavedSearchDamaged) << at;
    EXPECT_TRUE(untouched.items.empty());
  }
  // A file of the version before, whole: never trusted.
  std::string old = bytes.substr(0, bytes.size() - 8);
  old[8] = 1;
  uint64_t hash = hashBytes(old.data(), old.size());
  for (int i = 0; i < 8; ++i)
    old.push_back(static_cast<char>(hash >> (8 * i)));
  RecoveryList untouched;
  EXPECT_EQ(readSearchBytes(key_, old, &untouched), SavedSearchOtherVersion);
  EXPECT_TRUE(untouched.items.empty());
}

// Each part of the key that differs tells its own reason; the list read whole is given
// all the same (the user may have chosen from it).
TEST_F(SavedSearchTest, EveryPartOfTheKeyThatDiffersIsToldApart) {
  std::string bytes = searchBytes(key_, list_);
  struct Case {
    const char* what;
    std::function<void(SearchKey&)> change;
    SavedSearch why;
  } const cases[] = {
      {"size", [](SearchKey& k) { k.disk.size += 512; }, SavedSearchOtherDisk},
      {"boot sector", [](SearchKey& k) { k.disk.bootSectors[1][100] ^= 1; }, SavedSearchOtherDisk},
      {"serial number", [](SearchKey& k) { k.disk.serial[0] = 'X'; }, SavedSearchOtherDisk},
      {"FAT 1", [](SearchKey& k) { k.fatHash ^= 1; }, SavedSearchFatChanged},
      {"directories", [](SearchKey& k) { k.directoryHash ^= 1; }, SavedSearchDirectoriesChanged},
      {"MME.DB", [](SearchKey& k) { k.databaseHash ^= 1; }, SavedSearchDatabaseChanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SearchKey now = key_;
    c.change(now);
    RecoveryList back;
    EXPECT_EQ(readSearchBytes(now, bytes, &back), c.why);
    expectSame(list_, back);
  }
}

TEST_F(SavedSearchTest, TheSearchIsSavedAndUsedAgainUntilAskedToSearchAgain) {
  RecoveryList first;
  RecoveryList loaded;
  EXPECT_EQ(loadSavedSearch(key_, &loaded), SavedSearchNone);
  EXPECT_EQ(search(false, &first), SavedSearchNone);
  EXPECT_TRUE(gTold.empty());
  // What a window that opens again shows, without a search.
  ASSERT_EQ(loadSavedSearch(key_, &loaded), SavedSearchUsed);
  expectSame(first, loaded);
  expectSame(list_, first);
  std::string path = savedSearchPath(key_.disk);
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(path.rfind(gConfig + ".recovery-", 0), 0u);

  // Used again: the directories read and two packs of each cluster of the items, no more.
  gRead = sys.readFile;
  sys.readFile = countedRead;
  gBytesRead = 0;
  gLongReads = 0;
  RecoveryRecords records;
  ASSERT_EQ(prepareRecoveryDisk(&records, nullptr), 0);
  uint32_t directories = gLongReads;
  uint64_t walked = gBytesRead;
  uint64_t clusters = 0;
  for (const RecoveredItem& item : first.items)
    clusters += item.clusterCount;
  gBytesRead = 0;
  gLongReads = 0;
  RecoveryList second;
  EXPECT_EQ(search(false, &second), SavedSearchUsed);
  sys.readFile = gRead;
  EXPECT_TRUE(gTold.empty());
  EXPECT_EQ(gLongReads, directories);
  EXPECT_GT(gBytesRead, walked);
  EXPECT_LE(gBytesRead, walked + std::filesystem::file_size(path) + clusters * 2 * 2048);
  expectSame(first, second);

  // Asked again: a new search, the saved list given beside it.
  RecoveryList third;
  RecoveryList saved;
  EXPECT_EQ(search(true, &third, &saved), SavedSearchNone);
  EXPECT_TRUE(gTold.empty());
  expectSame(first, saved);
  expectSame(first, third);

  // A saved file that was altered is not trusted: the disk is searched, and why is told.
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  bytes[bytes.size() / 2] ^= 0x01;
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  RecoveryList fourth;
  EXPECT_EQ(search(false, &fourth), SavedSearchDamaged);
  EXPECT_EQ(gTold, std::vector<SavedSearch>{SavedSearchDamaged});
  expectSame(first, fourth);
  EXPECT_FALSE(std::filesystem::exists(path + TemporaryNameMark + "1"));
}

// A saved search is used only for the disk it was made on, as it was: each change below
// is searched again, the reason told before the search, the list that of a new search;
// the saved list is given beside it; the next search uses the new one.
TEST_F(SavedSearchTest, AnotherDiskOrTheDiskChangedIsSearchedAgainAndToldWhy) {
  image::RecoveryStreams streams = image::packStreams();
  std::vector<uint8_t> film = image::packStream(3 * Cluster + 20 * 2048, 0, 301);
  std::vector<uint8_t> other = image::packStream(3 * Cluster + 20 * 2048, 0, 302);
  struct Case {
    const char* what;
    std::function<void(image::DiskImage& before, image::DiskImage& after)> make;
    SavedSearch why;
  } const cases[] = {
      {"another disk of the model, formatted: FAT 1 and the directories as the first's",
       [&](image::DiskImage& before, image::DiskImage& after) {
         before = formattedDisk();
         after = formattedDisk();
         image::RecorderScene(before).freeStream(film);
         image::RecorderScene(after).freeStream(other);
       },
       SavedSearchPacksChanged},
      {"another disk of the model, everything deleted: FAT 1 as the first's",
       [&](image::DiskImage& before, image::DiskImage& after) {
         before = formattedDisk();
         after = formattedDisk();
         image::RecorderScene first(before);
         first.freeStream(film);
         first.deletedRecord("0000AAAA", "str", film.size(), image::Stamp{2010, 1, 1, 20, 0, 0});
         image::RecorderScene second(after);
         second.freeStream(other);
         second.deletedRecord("0000BBBB", "str", other.size(), image::Stamp{2011, 2, 2, 21, 0, 0});
       },
       SavedSearchDirectoriesChanged},
      {"the same disk, a recording made into free space and deleted again",
       [&](image::DiskImage& before, image::DiskImage& after) {
         before = disk_;
         after = disk_;
         image::RecorderScene scene(after);
         scene.freeStream(other);
         scene.deletedRecord("0000EEEE", "str", other.size(), image::Stamp{2012, 3, 3, 22, 0, 0});
       },
       SavedSearchDirectoriesChanged},
      {"the same disk, a cluster of a recording found holds other packs, records and FAT 1 as "
       "before",
       [&](image::DiskImage& before, image::DiskImage& after) {
         before = disk_;
         after = disk_;
         after.patch(uint64_t{after.fs1ClusterSector(layout_.contiguous[2])} * 512,
                     image::packStream(Cluster, 0, 303));
       },
       SavedSearchPacksChanged},
      {"the same disk, MME.DB changed",
       [&](image::DiskImage& before, image::DiskImage& after) {
         before = disk_;
         after = disk_;
         // The recording's title in MME.DB, "Film night", becomes "Film Night".
         std::string path = folder() + "/mmedb.img";
         ASSERT_EQ(disk_.save(path), 0);
         std::ifstream in(path, std::ios::binary);
         std::string bytes((std::istreambuf_iterator<char>(in)), {});
         std::string title("\0F\0i\0l\0m\0 \0n", 12);
         size_t at = bytes.find(title, uint64_t{disk_.fs2DataStart()} * 512);
         ASSERT_NE(at, std::string::npos);
         after.patch(at + 11, {'N'});
       },
       SavedSearchDatabaseChanged},
      {"the same disk, FAT 1 changed",
       [&](image::DiskImage& before, image::DiskImage& after) {
         before = disk_;
         after = disk_;
         after.setFat1(layout_.stray, FatEndOfChain);
       },
       SavedSearchFatChanged},
      {"the same disk, unchanged, whose search found nothing",
       [&](image::DiskImage& before, image::DiskImage& after) {
         before = formattedDisk();
         after = formattedDisk();
       },
       SavedSearchEmpty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(folder());
    std::filesystem::create_directories(folder());
    image::DiskImage before;
    image::DiskImage after;
    c.make(before, after);
    open(before);
    RecoveryList first;
    ASSERT_EQ(search(false, &first), SavedSearchNone);

    open(after);
    RecoveryList expected = fresh();
    RecoveryList second;
    RecoveryList saved;
    EXPECT_EQ(search(false, &second, &saved), c.why);
    EXPECT_EQ(gTold, std::vector<SavedSearch>{c.why});
    EXPECT_NE(second.end, SearchAborted);
    expectSame(expected, second);
    expectSame(first, saved);
    if (c.why != SavedSearchEmpty) {
      RecoveryList third;
      EXPECT_EQ(search(false, &third), SavedSearchUsed);
      expectSame(expected, third);
    }
  }
}

// The drive's serial number is part of the disk's identity: another drive's search is
// not this one's, and each drive keeps its own.
TEST_F(SavedSearchTest, TheDrivesSerialNumberTellsDisksApart) {
  struct Step {
    const char* serial;
    SavedSearch state;
  } const steps[] = {
      {"WD-WCAV12345678", SavedSearchNone},
      {"WD-WCAV87654321", SavedSearchNone},
      {"WD-WCAV12345678", SavedSearchUsed},
      {"", SavedSearchNone},
  };
  std::vector<std::string> paths;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.serial);
    gSerial = step.serial;
    open(disk_);
    EXPECT_STREQ(recorderDisk.identity.serial, step.serial);
    RecoveryList list;
    EXPECT_EQ(search(false, &list), step.state);
    EXPECT_TRUE(gTold.empty());
    expectSame(list_, list);
    paths.push_back(savedSearchPath(recorderDisk.identity));
  }
  EXPECT_NE(paths[0], paths[1]);
  EXPECT_EQ(paths[0], paths[2]);
  EXPECT_NE(paths[0], paths[3]);
}

// An Abort while the packs are read again: nothing is shown, and the saved search stays.
TEST_F(SavedSearchTest, AbortWhileThePacksAreReadAgainStopsTheSearch) {
  RecoveryList first;
  ASSERT_EQ(search(false, &first), SavedSearchNone);
  // Abort at the first pump of the reads (the disk and its tables are read already).
  fake::progress.abortAtPump = fake::progress.pumps;
  RecoveryList second;
  search(false, &second);
  EXPECT_EQ(second.end, SearchAborted);
  EXPECT_TRUE(second.items.empty());
  EXPECT_TRUE(gTold.empty());
  fake::progress.abortAtPump = -1;
  RecoveryList third;
  EXPECT_EQ(search(false, &third), SavedSearchUsed);
  expectSame(first, third);
}

// A sector of FAT 1 that cannot be read: counted once, however many searches run on the
// table, saved with the search, told by the window in its figures and in a box.
TEST_F(SavedSearchTest, UnreadableSectorsOfFatOneAreCountedSavedAndTold) {
  resetRecorderDisk();
  releaseRecordingDatabase();
  saveDrive(0, disk_);
  attach(1);
  faulty::install(true);
  faulty::addBadSectors(disk_.fat1Start() + layout_.contiguous[0] / 128, 1);
  EXPECT_NE(scanDisk(), 0);
  fake::boxes.clear();
  RecoveryList first;
  EXPECT_EQ(search(false, &first), SavedSearchNone);
  ASSERT_EQ(first.end, SearchFinished);
  EXPECT_EQ(first.fatSectorsUnreadable, 1u);
  RecoveryList second;
  EXPECT_EQ(search(false, &second), SavedSearchUsed);
  EXPECT_EQ(second.fatSectorsUnreadable, 1u);

  fake::boxes.clear();
  ASSERT_EQ(searchRecoveries("Searching", false), 0);
  ASSERT_EQ(fake::boxTexts().size(), 1u);
  std::string unread = std::string(messageText(MsgFatSectorsUnreadable)) + " 1";
  EXPECT_EQ(fake::boxTexts()[0], unread + "\n" + messageText(MsgFatSectorsSearchedAsFree));
  ASSERT_NE(keptRecoveries(), nullptr);
  std::string line = recoverySearchLine(*keptRecoveries());
  EXPECT_NE(line.find(unread), std::string::npos) << line;
}

// A new search reads each directory once: the walk that makes the saved search's key is
// the one the search uses (on a dying disk every read counts).
TEST_F(SavedSearchTest, ANewSearchReadsTheDirectoriesOnce) {
  faulty::install(true);
  // A sector of the root directory past its records, which never reads.
  uint64_t sector = disk_.fs1ClusterSector(1) + 100;
  faulty::addBadSectors(sector, 1);
  RecoveryRecords records;
  ASSERT_EQ(prepareRecoveryDisk(&records, nullptr), 0);
  int walk = faulty::faults.tries[sector];
  ASSERT_GT(walk, 0);
  EXPECT_EQ(records.directorySectorsUnreadable, 1u);

  for (bool again : {false, true}) {
    faulty::faults.tries.clear();
    RecoveryList list;
    search(again, &list);
    EXPECT_EQ(list.end, SearchFinished) << again;
    EXPECT_EQ(list.directorySectorsUnreadable, 1u) << again;
    EXPECT_EQ(faulty::faults.tries[sector], walk) << again;
  }
}

// The window searches again where the disk changed, and says so before it searches.
TEST_F(SavedSearchTest, TheWindowSaysTheDiskChangedAndSearchesAgain) {
  RecoveryList first;
  ASSERT_EQ(search(false, &first), SavedSearchNone);
  image::DiskImage after = disk_;
  after.patch(uint64_t{after.fs1ClusterSector(layout_.contiguous[1])} * 512,
              image::packStream(Cluster, 0, 304));
  open(after);
  RecoveryList expected = fresh();
  fake::boxes.clear();
  ASSERT_EQ(searchRecoveries("Searching", false), 0);
  EXPECT_EQ(fake::boxTexts(), std::vector<std::string>{messageText(MsgSavedSearchStale)});
  ASSERT_NE(keptRecoveries(), nullptr);
  expectSame(expected, *keptRecoveries());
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
