// What the recovery window shows and does: each recording's cells, the search's
// figures, the copy of the ticked recordings (none ticked: the user is told) and the
// list saved as a text file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/recovery_view.h"
#include "app/sample_play.h"
#include "base/messages.h"
#include "base/shell_open.h"
#include "base/text.h"
#include "catalogue/directory_scan.h"
#include "copy/existing_files.h"
#include "copy/target_checks.h"
#include "disk/recorder_disk.h"
#include "platform/system.h"
#include "recover/item_packs.h"
#include "tests/support/copy_fixture.h"
#include "tests/support/image_recovery.h"

namespace {

std::vector<std::string> gOpened;
int recordOpen(const char* path) {
  gOpened.push_back(path);
  return 0;
}
const ShellOpenView gShell = {recordOpen};

// Dates and times in a form of the test's own: the cells take the locale's form.
int dayMonthYear(const LocalTime& time, char* out, size_t size) {
  snprintf(out, size, "%02u.%02u.%04u", time.day, time.month, time.year);
  return 0;
}
int hoursMinutes(const LocalTime& time, char* out, size_t size) {
  snprintf(out, size, "%02u-%02u-%02u", time.hour, time.minute, time.second);
  return 0;
}

std::string gTempFolder;
int tempFolderForTest(char* out, size_t size) {
  snprintf(out, size, "%s", gTempFolder.c_str());
  return 0;
}

uint64_t gFreeBytes = 0;
int fixedFreeSpace(const char*, uint64_t* available, uint64_t* total) {
  *available = gFreeBytes;
  *total = gFreeBytes;
  return 0;
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

class RecoveryViewTest : public CopyTest {
 protected:
  void SetUp() override {
    CopyTest::SetUp();
    setExistingFilesView(nullptr);
    saveDrive(0, image::recoveryImage(image::packStreams(), &layout_));
    attach(1);
    ASSERT_EQ(scanDisk(), 0);
    fake::boxes.clear();
    findRecoveries("Searching", &list_);
    // Four recordings and a stray cluster of packs.
    ASSERT_EQ(list_.items.size(), 5u);
    // The window's commands act on the kept list; list_ is a copy of it.
    keepRecoveries(RecoveryList(list_));
    gOpened.clear();
    setShellOpenView(&gShell);
  }

  size_t index(const std::string& name) const {
    for (size_t i = 0; i < list_.items.size(); ++i) {
      if (name == recoveredName(list_.items[i])) return i;
    }
    ADD_FAILURE() << "no item " << name;
    return 0;
  }

  std::vector<std::string> row(size_t i) const {
    std::vector<std::string> cells;
    for (int column = 0; column < RecoveryColumnCount; ++column)
      cells.push_back(recoveryCell(list_.items[i], column));
    return cells;
  }

  image::RecoveryLayout layout_;
  RecoveryList list_;
};

TEST_F(RecoveryViewTest, EveryRowShowsSizesDurationWholenessAndKind) {
  sys.formatShortDate = dayMonthYear;
  sys.formatTime24 = hoursMinutes;
  std::string lost = "lost-" + std::string(7 - std::to_string(layout_.lost[0]).size(), '0') +
                     std::to_string(layout_.lost[0]) + ".vro";
  struct Case {
    std::string name;
    std::vector<std::string> cells;
  };
  // The pack writer's clocks go on by one pack's time: the streams last a second or two.
  const Case cases[] = {
      {"0803152015 Film night.vro",
       {"0803152015 Film night.vro", "15.03.2008 20-15-00", "2 712 552", "2 712 552", "0:00:02",
        "yes", "0", "deleted"}},
      {"CCCC00000000000000.vro",
       {"CCCC00000000000000.vro", "20.05.2008 19-45-00", "2 097 152", "3 145 728", "0:00:02", "no",
        "0", "deleted"}},
      // Nothing names the lost chain: no record, no date, and nothing tells that it is
      // whole.
      {lost, {lost, "-", "1 572 864", "-", "0:00:01", "no", "0", "lost"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(row(index(c.name)), c.cells) << c.name;

  // The headings and the words are the catalogue's, in its language.
  selectCatalogue(CatalogueRussian);
  EXPECT_STREQ(messageText(recoveryColumnMessage(RecoveryColumnWhole)),
               builtinTable(true)[178].text);
  EXPECT_EQ(recoveryCell(list_.items[index(lost)], RecoveryColumnStatus),
            builtinTable(true)[183].text);
  EXPECT_EQ(recoveryColumnMessage(RecoveryColumnCount), -1);
}

// A recording of the list as a test gives it.
RecoveredItem item(const char* name, uint64_t size, bool named, uint16_t year, uint8_t month,
                   uint64_t recordSize, bool clock, uint64_t duration, uint32_t uncertain,
                   bool complete, RecoveredKind kind) {
  RecoveredItem made;
  made.kind = kind;
  made.firstCluster = 7;
  // A name of its own only from a record; otherwise the one made from where it starts.
  if (named) {
    made.name = name;
    made.record = 0;
  }
  made.info.size = size;
  made.info.year = year;
  made.info.month = month;
  made.info.day = 1;
  made.recordSize = recordSize;
  made.hasClock = clock;
  made.firstClock = 1000;
  made.lastClock = 1000 + duration;
  made.uncertainLinks = uncertain;
  made.complete = complete;
  return made;
}

TEST(RecoveryOrderTest, EveryColumnSortsFiguresAsFiguresAndDatesAsDates) {
  initSystem();
  RecoveryList list;
  // As texts, "10 000" comes before "9 999" and "200 000"; as figures it lies between.
  // The lost chain has no record: its name is made from its first cluster.
  const std::string a = "lost-0000007.bin";
  list.items = {
      item("b", 10000, true, 2008, 3, 10000, true, 90000 * 5, 0, true, RecoveredDeleted),
      item("", 9999, false, 0, 0, 0, false, 0, 2, false, RecoveredLost),
      item("C", 200000, true, 2007, 12, 300000, true, 90000 * 60, 1, false, RecoveredDeleted)};
  struct Case {
    int column;
    bool descending;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {RecoveryColumnName, false, {"b", "C", a}},
      {RecoveryColumnName, true, {a, "C", "b"}},
      {RecoveryColumnFound, false, {a, "b", "C"}},
      {RecoveryColumnFound, true, {"C", "b", a}},
      // Undated first, then 2007 before 2008 (a text of the day would put 03/.. first).
      {RecoveryColumnDate, false, {a, "C", "b"}},
      {RecoveryColumnRecordSize, false, {a, "b", "C"}},
      {RecoveryColumnDuration, false, {a, "b", "C"}},
      {RecoveryColumnUncertain, false, {"b", "C", a}},
      // Equal cells keep the list's order, whichever way.
      {RecoveryColumnWhole, false, {a, "C", "b"}},
      {RecoveryColumnWhole, true, {"b", a, "C"}},
      {RecoveryColumnStatus, false, {"b", "C", a}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (size_t index : sortedRecoveries(list, c.column, c.descending))
      names.push_back(recoveredName(list.items[index]));
    EXPECT_EQ(names, c.names) << c.column << (c.descending ? " descending" : "");
  }
}

TEST_F(RecoveryViewTest, TheKeptListBelongsToItsDiskAndAStoppedSearchKeepsIt) {
  ASSERT_NE(keptRecoveries(), nullptr);
  EXPECT_EQ(keptRecoveries()->items.size(), 5u);
  // Another drive, or another disk (its boot sectors, and so its geometry, differ): not
  // this list.
  recorderDisk.drive += 1;
  EXPECT_EQ(keptRecoveries(), nullptr);
  recorderDisk.drive -= 1;
  recorderDisk.identity.bootSectors[0][0x40] ^= 1;
  EXPECT_EQ(keptRecoveries(), nullptr);
  recorderDisk.identity.bootSectors[0][0x40] ^= 1;
  ASSERT_NE(checkKeptRecoveries(), nullptr);

  // Searching again and stopping it before anything was found keeps what was kept.
  fake::progress.abortAtPump = fake::progress.pumps + 2;
  EXPECT_EQ(searchRecoveries("Searching", true), -1);
  ASSERT_NE(keptRecoveries(), nullptr);
  EXPECT_EQ(keptRecoveries()->items.size(), 5u);
  fake::progress.abortAtPump = -1;
  EXPECT_EQ(searchRecoveries("Searching", true), 0);
  EXPECT_EQ(keptRecoveries()->items.size(), 5u);

  // A table that differs, the geometry the same: forgotten when checked.
  recorderDisk.fat1.bytes[4] ^= 1;
  EXPECT_NE(keptRecoveries(), nullptr);
  EXPECT_EQ(checkKeptRecoveries(), nullptr);
  recorderDisk.fat1.bytes[4] ^= 1;
}

// An Abort late in the search: what was found so far is shown only when the user asks
// for it, marked as found by a search that did not end; otherwise the list kept before
// stays.
TEST_F(RecoveryViewTest, AnAbortedSearchShowsWhatItFoundWhenAsked) {
  int before = fake::progress.pumps;
  ASSERT_EQ(searchRecoveries("Searching", true), 0);
  int pumps = fake::progress.pumps - before;
  ASSERT_GT(pumps, 4);
  const RecoveryList* kept = keptRecoveries();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->end, SearchFinished);
  // The search proper ends before the packs of its items are read for the saved file.
  RecoveryList hashed = *kept;
  int beforeHash = fake::progress.pumps;
  ASSERT_EQ(hashItemPacks(&hashed, "Searching"), PacksRead);
  pumps -= fake::progress.pumps - beforeHash;

  fake::boxes.clear();
  fake::answers = {AnswerYes};
  fake::progress.abortAtPump = fake::progress.pumps + pumps - 2;
  ASSERT_EQ(searchRecoveries("Searching", true), 0);
  EXPECT_EQ(fake::boxTexts(), std::vector<std::string>{"Show what was found so far?"});
  kept = keptRecoveries();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->end, SearchAborted);
  ASSERT_FALSE(kept->items.empty());
  for (const RecoveredItem& found : kept->items) {
    EXPECT_TRUE(found.partial) << recoveredName(found);
    EXPECT_FALSE(found.complete) << recoveredName(found);
  }

  fake::boxes.clear();
  fake::answers = {AnswerNo};
  fake::progress.abortAtPump = fake::progress.pumps + pumps - 2;
  EXPECT_EQ(searchRecoveries("Searching", true), -1);
  EXPECT_EQ(fake::boxTexts(), std::vector<std::string>{"Show what was found so far?"});
  ASSERT_NE(keptRecoveries(), nullptr);
  EXPECT_EQ(keptRecoveries()->end, SearchAborted);
}

TEST_F(RecoveryViewTest, TickedLineCountsBytesAgainstTheFreeSpaceOfTheNextTarget) {
  size_t film = index("0803152015 Film night.vro");
  size_t other = index("CCCC00000000000000.vro");
  EXPECT_EQ(recoveryTickedLine({}), "Ticked: 0, 0 bytes");
  // No copy chose a folder yet: no free space to compare with.
  EXPECT_EQ(recoveryTickedLine({film, other}), "Ticked: 2, 4 809 704 bytes");
  std::string target = folder();
  copyText(lastChosenFolder, sizeof lastChosenFolder, target.c_str());
  gFreeBytes = 1234567890;
  sys.freeSpace = fixedFreeSpace;
  EXPECT_EQ(recoveryTickedLine({film}),
            "Ticked: 1, 2 712 552 bytes; free at " + target + ": 1 234 567 890 bytes");
}

TEST_F(RecoveryViewTest, CopiedRowsAreMarkedAndCopiedAgainOnlyWhenAsked) {
  std::string target = folder();
  size_t film = index("0803152015 Film night.vro");
  size_t other = index("CCCC00000000000000.vro");
  fake::targets.folders.push_back(target);
  fake::answers.push_back(AnswerYes);  // open the folder
  ASSERT_EQ(copyTickedRecordings({film}), 0);
  EXPECT_EQ(fake::boxTexts(), std::vector<std::string>{
                                  "Recordings copied: 1 (2 712 552 bytes)\nNot whole: 0\nFolder: " +
                                  target + "\n\nOpen the folder?"});
  EXPECT_EQ(gOpened, std::vector<std::string>{target});
  EXPECT_TRUE(recoveryCopied(film));
  EXPECT_FALSE(recoveryCopied(other));
  EXPECT_EQ(keptRecoveryCell(film, RecoveryColumnStatus), "deleted, copied");
  EXPECT_EQ(keptRecoveryCell(other, RecoveryColumnStatus), "deleted");

  // Both ticked, the film not again: only the other is written, and it is not whole.
  fake::boxes.clear();
  fake::targets.folders.push_back(target);
  fake::answers = {AnswerNo, AnswerNo};
  ASSERT_EQ(copyTickedRecordings({film, other}), 0);
  EXPECT_EQ(fake::boxTexts(),
            (std::vector<std::string>{"Copied before: 1\n\nCopy them again?",
                                      "Recordings copied: 1 (2 097 152 bytes)\nNot whole: 1\n"
                                      "Folder: " +
                                          target + "\n\nOpen the folder?"}));
  EXPECT_TRUE(exists(join(target, "CCCC00000000000000.vro")));
  EXPECT_FALSE(exists(join(target, "0803152015 Film night.001.vro")));
  EXPECT_EQ(gOpened.size(), 1u);

  // Only copied ones ticked and not again: nothing is asked of the disk.
  fake::boxes.clear();
  fake::answers = {AnswerNo};
  EXPECT_EQ(copyTickedRecordings({film}), -1);
  EXPECT_EQ(fake::boxTexts(), std::vector<std::string>{"Copied before: 1\n\nCopy them again?"});
  EXPECT_TRUE(fake::targets.folders.empty());

  // Again when the user says so: beside the first, numbered.
  fake::targets.folders.push_back(target);
  fake::answers = {AnswerYes, AnswerNo};
  ASSERT_EQ(copyTickedRecordings({film}), 0);
  EXPECT_TRUE(exists(join(target, "0803152015 Film night.001.vro")));

  // A new list kept: nothing of it was copied.
  keepRecoveries(RecoveryList(list_));
  EXPECT_FALSE(recoveryCopied(film));
}

TEST_F(RecoveryViewTest, StoppedCopyTellsWhatWasWrittenAndWhatWasNot) {
  size_t film = index("0803152015 Film night.vro");
  size_t other = index("CCCC00000000000000.vro");
  std::string first = join(folder(), "first");
  std::string second = join(folder(), "second");
  std::filesystem::create_directories(first);
  std::filesystem::create_directories(second);
  // The pumps of the film's copy alone; then the film and the other, stopped in the other.
  fake::targets.folders.push_back(first);
  int before = fake::progress.pumps;
  ASSERT_EQ(copyTickedRecordings({film}), 0);
  int pumpsOfFilm = fake::progress.pumps - before;
  keepRecoveries(RecoveryList(list_));
  fake::boxes.clear();
  fake::targets.folders.push_back(second);
  fake::progress.abortAtPump = fake::progress.pumps + pumpsOfFilm + 2;
  EXPECT_EQ(copyTickedRecordings({film, other}), -1);
  EXPECT_TRUE(recoveryCopied(film));
  EXPECT_FALSE(recoveryCopied(other));
  EXPECT_FALSE(exists(join(second, "CCCC00000000000000.vro")));
  EXPECT_EQ(fake::boxTexts(),
            std::vector<std::string>{"Recordings copied: 1 (2 712 552 bytes)\nNot whole: 0\n"
                                     "Ticked but not copied: 1\nFolder: " +
                                     second + "\n\nOpen the folder?"});
}

TEST_F(RecoveryViewTest, SampleOfARecoveredRecordingIsItsStreamsFirstBytes) {
  std::string temp = folder();
  gTempFolder = temp;
  sys.tempFolder = tempFolderForTest;
  size_t film = index("0803152015 Film night.vro");
  ASSERT_EQ(playRecoverySample(*keptRecoveries(), film), 0);
  std::string sample = join(temp, "0803152015 Film night.mpg");
  image::RecoveryStreams streams = image::packStreams();
  EXPECT_TRUE(readText(sample) ==
              std::string(streams.contiguous.begin(), streams.contiguous.end()));
  EXPECT_EQ(gOpened, std::vector<std::string>{sample});
  // No row selected.
  EXPECT_EQ(playRecoverySample(*keptRecoveries(), list_.items.size()), -1);
  EXPECT_EQ(fake::boxTexts(), std::vector<std::string>{messageText(MsgChooseSampleRecording)});
}

TEST_F(RecoveryViewTest, SearchLineCountsWhatWasLookedAt) {
  EXPECT_EQ(recoverySearchLine(list_),
            "Clusters looked at: " + std::to_string(list_.searched) +
                ", starting with a pack header: " + std::to_string(list_.candidates));
  list_.searched = 40000;
  list_.candidates = 1234;
  list_.unreadable = 3;
  EXPECT_EQ(recoverySearchLine(list_),
            "Clusters looked at: 40 000, starting with a pack header: 1 234, unreadable: 3");
}

TEST_F(RecoveryViewTest, OnlyTickedRecordingsAreCopied) {
  EXPECT_EQ(copyTickedRecordings({}), -1);
  EXPECT_EQ(fake::boxTexts(), std::vector<std::string>{"Tick the recordings to copy."});
  EXPECT_TRUE(fake::targets.browseTitles.empty());

  std::string target = folder();
  fake::targets.folders.push_back(target);
  size_t film = index("0803152015 Film night.vro");
  ASSERT_EQ(copyTickedRecordings({film}), 0);
  EXPECT_EQ(fake::progress.shown().job.text, messageText(MsgCopyingRecovered));
  EXPECT_TRUE(exists(join(target, "0803152015 Film night.vro")));
  EXPECT_FALSE(exists(join(target, "CCCC00000000000000.vro")));
}

TEST_F(RecoveryViewTest, ListIsSavedAsTheCommandListsIt) {
  std::string path = join(folder(), "found.txt");
  fake::targets.savePaths.push_back(path);
  ASSERT_EQ(saveRecoveryList(), 0);
  ASSERT_EQ(fake::targets.saveRequests.size(), 1u);
  EXPECT_EQ(fake::targets.saveRequests[0].name, RecoveryListName);
  // The list is written over a file in one go: the dialog asks first.
  EXPECT_TRUE(fake::targets.saveRequests[0].askBeforeReplacing);
  EXPECT_EQ(readText(path), recoveryTable(list_, sys.lineEnd));

  // Cancelled: nothing written.
  std::string other = join(folder(), "other.txt");
  fake::targets.savePaths.push_back("");
  EXPECT_EQ(saveRecoveryList(), -1);
  EXPECT_FALSE(exists(other));
}

}  // namespace
