// MME.DB: finding it in the FS2 root, reading it along FAT 2, parsing the six layouts,
// and the faults that drop it.
#include <gtest/gtest.h>

#include <cstring>

#include "base/memory.h"
#include "base/messages.h"
#include "base/text.h"
#include "catalogue/recording_db.h"
#include "disk/fat.h"
#include "disk/recorder_disk.h"
#include "settings/settings.h"
#include "tests/support/engine_test.h"
#include "tests/support/mmedb_builder.h"

namespace {

using mmedb::Database;
using mmedb::Part;
using mmedb::Recording;

// A recording whose parts are named prefix0, prefix1, ... filled up to the layout's
// name length.
Recording recording(int layout, const std::string& prefix, int parts, uint64_t size = 1000) {
  // Sizes and durations rise by one from part to part, so three parts of size 1000 get 1000, 1001
  // and 1002 bytes and durations 60, 61 and 62. A part read from the wrong place or a wrong sum
  // then shows in the numbers.
  Recording result;
  for (int i = 0; i < parts; ++i) {
    result.parts.push_back({mmedb::partName(layout, prefix + std::to_string(i)),
                            size + static_cast<uint64_t>(i), static_cast<uint32_t>(60 + i)});
  }
  return result;
}

// Each test builds a database, places it in a disk image and loads it; the outcome is read from
// the return value, the boxes shown and the globals recordingTable, titleTable and dbLayout.
// Because those globals outlive a load, the loops over several disks release the database and
// reset the disk at the end of each round.
class RecordingDbTest : public EngineTest {
 protected:
  // The one box for a file that is found and read but refused for its contents or its size. Faults
  // of the FAT chain have messages of their own.
  static std::string unknownStructure() { return messageLines({107, 102, 103, 104}); }

  // Writes the disk as drive 0 and loads both allocation tables.
  void open(image::DiskImage& disk) { openDisk(disk, false); }

  // A disk whose FS2 holds the database; fs2Sectors sectors of FAT 2.
  static image::DiskImage diskWith(const Database& database, uint32_t fat2Sectors = 1) {
    // A FAT 2 sector has 128 entries and a cluster 4096 bytes, so the default single sector covers
    // 512 KiB of FS2. Tests with large databases must ask for more sectors.
    image::Geometry geometry;
    geometry.fat2Sectors = fat2Sectors;
    image::DiskImage disk(image::Series::Other, geometry);
    mmedb::addTo(disk, database);
    return disk;
  }

  // Loads the database of the disk; the boxes shown are in fake::boxes.
  int load(image::DiskImage disk) {
    open(disk);
    // A fatal assertion inside open() leaves only that function, so the failure is checked here
    // before loading. The result -2 is neither the 0 nor the -1 the tests expect.
    if (HasFatalFailure()) return -2;
    return loadRecordingDatabase();
  }

  static const RecordingEntry& entry(uint32_t index) {
    // EXPECT_LT records a failure but does not stop: the entry is read all the same. A test must
    // therefore be sure that the table is loaded and long enough before it asks for an entry.
    EXPECT_LT(index, recordingTable.count);
    return recordingTable.entries[index];
  }
};

TEST_F(RecordingDbTest, EveryLayoutDecodesItsFields) {
  // The text of quality code 2 in each layout, indexed by layout.
  const char* const quality2[mmedb::LayoutCount] = {"LQ", "SQ", "SP", "LP", "LP", "LP"};
  for (int layout = 0; layout < mmedb::LayoutCount; ++layout) {
    SCOPED_TRACE("layout " + std::to_string(layout));
    // A file of layout 2 is taken as layout 3 when the recorder type is 1, so the type has to be
    // set before the load for layout 3 to be reported as such.
    settings.recorderType = layout == 3 ? 1 : 0;
    Database database;
    database.layout = layout;
    Recording news;
    news.title = "Evening news";
    // The name's time and the start differ in every field, so a mix-up of the two shows. The
    // name's time becomes two digits each of year, month, day, hour and minute: 2009-11-02 07:05
    // gives "0911020705" before the title.
    news.nameTime = {2009, 11, 2, 7, 5};
    news.start = {2010, 12, 24, 23, 58, 59};
    news.source = 3;
    news.quality = 2;
    // The size is above 4294967295, so it survives only if all its 64 bits are read and kept.
    news.parts = {{mmedb::partName(layout, "0000AB12"), 123456789012ull, 5400}};
    // Both lists have items and their counts differ; leaving out either one would make the parser
    // look for the second recording too early.
    news.listA = 3;
    news.listB = 2;
    database.recordings = {news, recording(layout, "0000CD", 1)};
    ASSERT_EQ(load(diskWith(database)), 0);
    EXPECT_TRUE(fake::boxes.empty());
    EXPECT_EQ(dbLayout, layout);
    ASSERT_EQ(recordingTable.count, 2u);
    const RecordingEntry& first = entry(0);
    EXPECT_STREQ(first.fileName, mmedb::partName(layout, "0000AB12").c_str());
    EXPECT_STREQ(first.baseName, "0911020705 Evening news");
    EXPECT_STREQ(first.source, "AV3");
    EXPECT_STREQ(first.quality, quality2[layout]);
    EXPECT_EQ(first.size, 123456789012ull);
    EXPECT_EQ(first.duration, 5400u);
    EXPECT_EQ(first.start.year, 2010);
    EXPECT_EQ(first.start.month, 12);
    EXPECT_EQ(first.start.day, 24);
    EXPECT_EQ(first.start.hour, 23);
    EXPECT_EQ(first.start.minute, 58);
    EXPECT_EQ(first.start.second, 59);
    // Part number 0 marks a recording of a single part, which also has no entry in the title
    // table. Parts of longer recordings count from 1.
    EXPECT_EQ(first.partNumber, 0);
    EXPECT_EQ(first.partCount, 1);
    EXPECT_EQ(first.titleIndex, NoEntry);
    EXPECT_EQ(first.recordingNumber, 1);
    // The trailing lists were skipped: the second recording is read in its place.
    EXPECT_STREQ(entry(1).fileName, mmedb::partName(layout, "0000CD0").c_str());
    EXPECT_EQ(entry(1).recordingNumber, 2);
    releaseRecordingDatabase();
    resetRecorderDisk();
  }
}

TEST_F(RecordingDbTest, QualityTextsByLayoutAndCode) {
  // Codes 4 and 7 lie past the named qualities of layouts 0 to 2 and give "--" there; in layouts 3
  // to 5 both give "XP".
  const uint8_t codes[] = {0, 1, 2, 3, 4, 7};
  struct {
    int layout;
    uint8_t recorderType;
    const char* texts[6];
  } const cases[] = {
      {0, 0, {"HQ", "SQ", "LQ", "--", "--", "--"}},  {1, 0, {"EQ", "LQ", "SQ", "HQ", "--", "--"}},
      {2, 0, {"EP", "LP", "SP", "XP", "--", "--"}},  {2, 1, {"MLP", "EP", "LP", "SP", "XP", "XP"}},
      {4, 0, {"MLP", "EP", "LP", "SP", "XP", "XP"}}, {5, 1, {"MLP", "EP", "LP", "SP", "XP", "XP"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("layout " + std::to_string(c.layout) + " type " + std::to_string(c.recorderType));
    settings.recorderType = c.recorderType;
    Database database;
    database.layout = c.layout;
    for (uint8_t code : codes) {
      Recording r = recording(c.layout, "000" + std::to_string(code), 1);
      r.quality = code;
      database.recordings.push_back(r);
    }
    ASSERT_EQ(load(diskWith(database)), 0);
    // The recorder type turns layout 2 into 3, while the layout 5 case, also with type 1, stays 5.
    EXPECT_EQ(dbLayout, c.layout == 2 && c.recorderType == 1 ? 3 : c.layout);
    ASSERT_EQ(recordingTable.count, 6u);
    for (int i = 0; i < 6; ++i)
      EXPECT_STREQ(entry(i).quality, c.texts[i]) << "code " << int(codes[i]);
    releaseRecordingDatabase();
    resetRecorderDisk();
  }
}

TEST_F(RecordingDbTest, SourceTexts) {
  struct {
    // Code 0 takes the text from the channel name and 0x77 is always "DVD", whatever the channel
    // says. The other codes here become "AV" and the number in decimal, so 12 gives "AV12" even
    // with no channel.
    uint8_t code;
    std::string channel;
    const char* text;
  } const cases[] = {
      {0x77, "TV1   ", "DVD"},
      {0, "TV1   ", "TV1"},
      {0, "  X   ", "  X"},  // only bytes 2 to 5 lose their blanks
      {0, "A  B  ", "A  B"},
      {0, std::string("AB\0CD ", 6), "AB"},
      // The PC's code page, as UTF-8: Windows-1252 off Windows and on the Western PC the
      // Windows tests run on.
      {0, "\xC8\xC1Z\x01  ", "\xC3\x88\xC3\x81Z_"},
      {0, "\x80\x80\x80\x80\x80\x80",
       "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"},
      {0, "A/B:*?", "A/B:*?"},  // the copy makes such names safe, not the tree
      {1, "TV1   ", "AV1"},
      {12, "", "AV12"},
      {255, "", "AV255"},
  };
  Database database;
  for (const auto& c : cases) {
    Recording r = recording(2, "00" + std::to_string(database.recordings.size()), 1);
    r.source = c.code;
    r.channel = c.channel;
    database.recordings.push_back(r);
  }
  ASSERT_EQ(load(diskWith(database)), 0);
  // One recording of one part per case keeps the entries in step with the cases, so index i means
  // the same in both.
  ASSERT_EQ(recordingTable.count, std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_STREQ(entry(static_cast<uint32_t>(i)).source, cases[i].text) << i;
}

TEST_F(RecordingDbTest, OnePartAndThreeParts) {
  Database database;
  Recording single = recording(2, "0000AAAA", 1, 5000);
  single.title = "Single";
  Recording film = recording(2, "000XBBBB", 3, 1000000);
  film.title = "Film";
  film.nameTime = {2008, 3, 15, 12, 30};
  database.recordings = {single, film};
  ASSERT_EQ(load(diskWith(database)), 0);
  // One entry for the single recording and three for the film's parts. The film's title is kept in
  // titleTable and takes no entry here.
  ASSERT_EQ(recordingTable.count, 4u);
  EXPECT_EQ(entry(0).partNumber, 0);
  EXPECT_EQ(entry(0).titleIndex, NoEntry);
  EXPECT_EQ(entry(0).recordingNumber, 1);
  for (uint32_t i = 1; i <= 3; ++i) {
    EXPECT_EQ(entry(i).partNumber, i);
    EXPECT_EQ(entry(i).partCount, 3);
    // The index counts titles, not recordings: the single recording takes none, so the film is
    // title 0 although it is recording 2.
    EXPECT_EQ(entry(i).titleIndex, 0);
    EXPECT_EQ(entry(i).recordingNumber, 2);
    EXPECT_STREQ(entry(i).baseName, "0803151230 Film");
    EXPECT_EQ(entry(i).size, 1000000u + i - 1);
  }
  ASSERT_EQ(titleTable.count, 1u);
  const RecordingEntry& title = titleTable.entries[0];
  // The title sums its parts: 1000000 + 1000001 + 1000002 bytes, and likewise 183 for the
  // durations. Its file name is that of the first part.
  EXPECT_EQ(title.size, 3000003u);
  EXPECT_EQ(title.duration, 60u + 61u + 62u);
  EXPECT_STREQ(title.fileName, entry(1).fileName);
  EXPECT_STREQ(title.baseName, "0803151230 Film");
  EXPECT_EQ(title.partCount, 3);
}

TEST_F(RecordingDbTest, TitlesAreMendedAndCutAtTheirLength) {
  std::string wide;
  for (int i = 0; i < 40; ++i)
    wide += "\xE6\x97\xA5";  // a character of three bytes in UTF-8
  std::u16string pairs;
  for (int i = 0; i < 17; ++i)
    pairs += u"\U0001F600";  // 34 units: the 33rd is half a pair
  Database database;
  Recording longest = recording(2, "0000AAAA", 1);
  longest.title = wide;
  Recording halves = recording(2, "0000BBBB", 1);
  halves.rawTitle = pairs;
  Recording paths = recording(2, "0000CCCC", 1);
  paths.title = "..\\a/b:c*d?e\"f<g>h|i\x01";
  database.recordings = {longest, halves, paths};
  ASSERT_EQ(load(diskWith(database)), 0);
  ASSERT_EQ(recordingTable.count, 3u);
  // Only an upper bound is checked for both titles, after the 11 characters of date, time and
  // blank. The byte length must stay below the buffer's size to leave room for the closing zero.
  for (uint32_t i = 0; i < 2; ++i) {
    const char* base = entry(i).baseName;
    EXPECT_EQ(std::string(base).substr(0, 11), "0803152015 ");
    EXPECT_LE(charCount(base), 11u + 33u) << base;
    EXPECT_LT(strlen(base), sizeof entry(i).baseName);
  }
  // Whole characters use the limit fully: 40 are cut to 33, which take 99 bytes in UTF-8. The
  // limit counts characters of the title, not bytes.
  EXPECT_EQ(charCount(entry(0).baseName), 11u + 33u);
  // The title keeps what a file name could not hold; only control characters go.
  EXPECT_STREQ(entry(2).baseName, "0803152015 ..\\a/b:c*d?e\"f<g>h|i_");
}

TEST_F(RecordingDbTest, EmptyDatabaseGivesEmptyTables) {
  ASSERT_EQ(load(diskWith(Database{})), 0);
  EXPECT_TRUE(fake::boxes.empty());
  // An empty database still has a table, with a count of 0. A null table means that no database
  // was loaded, so the two can be told apart.
  EXPECT_NE(recordingTable.entries, nullptr);
  EXPECT_EQ(recordingTable.count, 0u);
  EXPECT_EQ(titleTable.count, 0u);
}

TEST_F(RecordingDbTest, At4095PartsTheTableIsFull) {
  for (int parts : {4095, 4096}) {
    SCOPED_TRACE(parts);
    Database database;
    database.recordings = {recording(2, "0000", parts)};
    // Eight sectors of FAT 2 cover 1024 clusters, 4 MiB; the default 512 KiB is meant for small
    // databases.
    int result = load(diskWith(database, 8));
    if (parts == 4095) {
      ASSERT_EQ(result, 0);
      EXPECT_TRUE(fake::boxes.empty());
      EXPECT_EQ(recordingTable.count, 4095u);
      EXPECT_EQ(entry(4094).partNumber, 4095);
      // Part i has 1000 + i bytes for i from 0 to 4094: 4095000 plus 8382465, or 12477465 in all.
      EXPECT_EQ(titleTable.entries[0].size, 4095u * 1000u + 4095u * 4094u / 2u);
    } else {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(fake::boxTexts(), std::vector<std::string>{messageText(MsgTooManyDatabaseRecords)});
      // A refused load leaves no table behind, not even the parts that would have fitted.
      EXPECT_EQ(recordingTable.entries, nullptr);
    }
    releaseRecordingDatabase();
    resetRecorderDisk();
  }
}

TEST_F(RecordingDbTest, The257thTitleIsRefusedLikeTooManyParts) {
  for (int titles : {256, 257}) {
    SCOPED_TRACE(titles);
    Database database;
    // Two parts each, because a recording of one part takes no title. Even 257 recordings make
    // only 514 parts, far below 4095, so it is the title limit that refuses them.
    for (int i = 0; i < titles; ++i)
      database.recordings.push_back(recording(2, "00" + std::to_string(i) + "_", 2));
    int result = load(diskWith(database, 4));
    if (titles == 256) {
      ASSERT_EQ(result, 0);
      EXPECT_EQ(titleTable.count, 256u);
      // Entry 511 is the second part of the 256th recording, whose title has index 255.
      EXPECT_EQ(entry(511).titleIndex, 255);
    } else {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(fake::boxTexts(), std::vector<std::string>{messageText(MsgTooManyDatabaseRecords)});
      EXPECT_EQ(recordingTable.entries, nullptr);
      EXPECT_EQ(titleTable.entries, nullptr);
    }
    releaseRecordingDatabase();
    resetRecorderDisk();
  }
}

TEST_F(RecordingDbTest, FilesThatDoNotParseAreDropped) {
  // A sound database of a recording with two parts and one with a single part. Each case below
  // spoils one thing in a fresh copy, so the refusal can be put down to that alone.
  auto base = [] {
    Database database;
    database.recordings = {recording(2, "0000AAAA", 2), recording(2, "0000BBBB", 1)};
    return database;
  };
  struct Case {
    const char* what;
    Database database;
  };
  std::vector<Case> cases;
  cases.push_back({"one byte longer than its records", base()});
  cases.back().database.extraBytes = 1;
  cases.push_back({"N beyond the records", base()});
  cases.back().database.count = 3;
  cases.push_back({"N far beyond the file", base()});
  // A count this large would overflow 32 bits when multiplied by a record's size, so it must be
  // refused without being used to reserve memory or to compute an end.
  cases.back().database.count = 0xFFFFFFFF;
  cases.push_back({"N below the records", base()});
  // Reading one recording would succeed, but the second is left over: the records have to end
  // exactly where the file does.
  cases.back().database.count = 1;
  cases.push_back({"part count beyond the records", base()});
  // The last recording claims a part it does not have, so reading it would run past the end of the
  // file.
  cases.back().database.recordings[1].partCount = 2;
  cases.push_back({"a name that misses the probe", base()});
  // The name is written as it stands, without the filling up that partName does.
  cases.back().database.recordings[0].parts[0].name = "0000AAAA";
  cases.push_back({"names of layout 2 in layout 0", base()});
  // The names were made for layout 2 before the layout was changed, so records and names now
  // disagree.
  cases.back().database.layout = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(load(diskWith(c.database)), -1);
    EXPECT_EQ(fake::boxTexts(), std::vector<std::string>{unknownStructure()});
    EXPECT_EQ(recordingTable.entries, nullptr);
    EXPECT_EQ(dbLayout, -1);
    releaseRecordingDatabase();
    resetRecorderDisk();
  }
}

TEST_F(RecordingDbTest, ListCountBeyondTheFile) {
  Database database;
  database.recordings = {recording(2, "0000AAAA", 1)};
  std::vector<uint8_t> bytes = mmedb::build(database);
  bytes[bytes.size() - 7] = 1;  // list B, the file's last 8 bytes, counts one item
  image::DiskImage disk;
  // The bytes were changed after the build, so they are added as a plain file; mmedb::addTo would
  // build them afresh from the database.
  disk.addFs2File("MME", "DB", bytes);
  EXPECT_EQ(load(disk), -1);
  EXPECT_EQ(fake::boxTexts(), std::vector<std::string>{unknownStructure()});
}

TEST_F(RecordingDbTest, FileShorterThanItsHeader) {
  image::DiskImage disk;
  // A size other than 0 makes this a damaged database and not a missing one: a file of size 0
  // loads with result 0 and no box.
  disk.addFs2File("MME", "DB", std::vector<uint8_t>(71, 0));
  EXPECT_EQ(load(disk), -1);
  EXPECT_EQ(fake::boxTexts(), std::vector<std::string>{unknownStructure()});
}

TEST_F(RecordingDbTest, FoundAsTheThirdRecordOfTheFs2Root) {
  image::DiskImage disk;
  image::Record deleted;
  // 0xE5 is FAT's mark for a deleted entry. The search has to pass over such a record and go on.
  deleted.bytes[1] = 0xE5;
  image::putKind(deleted, 0x20);
  disk.fs2Records().push_back(deleted);
  // 5000 bytes take two clusters, which moves the database away from the place it would have as
  // the first file. The trace below proves that its first cluster came from its own record.
  disk.addFs2File("OTHER", "DAT", std::vector<uint8_t>(5000, 1));
  Database database;
  database.recordings = {recording(2, "0000AAAA", 1)};
  uint32_t first = mmedb::addTo(disk, database);
  ASSERT_EQ(load(disk), 0);
  EXPECT_TRUE(fake::boxes.empty());
  EXPECT_EQ(recordingTable.count, 1u);
  EXPECT_TRUE(traced("Load Dir (claster2 1, sector " + std::to_string(disk.fs2DataStart()) + ")"));
  EXPECT_TRUE(traced("Load Dir (claster2 " + std::to_string(first) + ", sector " +
                     std::to_string(disk.fs2ClusterSector(first)) + ")"));
}

TEST_F(RecordingDbTest, Rh200NamesAreSplitAtTheirBlanks) {
  image::DiskImage disk(image::Series::RH200);
  Database database;
  database.recordings = {recording(2, "0000AAAA", 1)};
  mmedb::addTo(disk, database);
  ASSERT_EQ(load(disk), 0);
  EXPECT_EQ(recordingTable.count, 1u);
}

TEST_F(RecordingDbTest, NoDatabase) {
  // A sound database, used in the cases below, so that only the name, the setting or the missing
  // table can keep it from being loaded. Having none is no fault: each case returns 0 without a
  // box.
  Database database;
  database.recordings = {recording(2, "0000AAAA", 1)};
  {
    SCOPED_TRACE("empty FS2 root");
    EXPECT_EQ(load(image::DiskImage{}), 0);
  }
  {
    SCOPED_TRACE("other names");
    image::DiskImage disk;
    disk.addFs2File("MME", "DBX", mmedb::build(database));
    // Names are compared with their case, so "mme" does not match.
    disk.addFs2File("mme", "DB", mmedb::build(database));
    EXPECT_EQ(load(disk), 0);
  }
  {
    SCOPED_TRACE("size 0");
    image::DiskImage disk;
    disk.addFs2File("MME", "DB", {});
    EXPECT_EQ(load(disk), 0);
  }
  {
    SCOPED_TRACE("true names");
    settings.nameVariant = 1;
    image::DiskImage disk = diskWith(database);
    // Earlier loads traced the reading of the FS2 root too; without clearing, the check below
    // could find their line.
    clearTraceList();
    EXPECT_EQ(load(disk), 0);
    EXPECT_FALSE(
        traced("Load Dir (claster2 1, sector " + std::to_string(disk.fs2DataStart()) + ")"));
    // The setting is global. Left at 1, it would make the next case return 0 before FAT 2 matters.
    settings.nameVariant = 0;
  }
  {
    SCOPED_TRACE("no FAT 2");
    image::DiskImage disk = diskWith(database);
    // Opened here and not through load(), which would load FAT 2 again and go straight on; the
    // flag has to be cleared between the two steps.
    open(disk);
    recorderDisk.fat2.loaded = false;
    EXPECT_EQ(loadRecordingDatabase(), 0);
  }
  EXPECT_TRUE(fake::boxes.empty());
  EXPECT_EQ(recordingTable.entries, nullptr);
}

TEST_F(RecordingDbTest, UnknownRecordInTheFs2Root) {
  image::DiskImage disk;
  image::Record odd;
  odd.bytes[1] = 'X';
  image::putKind(odd, 0x41);
  disk.fs2Records().push_back(odd);
  Database database;
  database.recordings = {recording(2, "0000AAAA", 1)};
  // The database comes after the odd record and is sound, yet the load fails: an unknown kind ends
  // the search, unlike a deleted record, which is skipped.
  mmedb::addTo(disk, database);
  EXPECT_EQ(load(disk), -1);
  EXPECT_EQ(fake::boxTexts(), std::vector<std::string>{messageLines({15, 102, 103, 104})});
  EXPECT_EQ(recordingTable.entries, nullptr);
}

TEST_F(RecordingDbTest, ChainFaultsWhileLoading) {
  // A database of three clusters.
  Database database;
  database.recordings = {recording(2, "0000", 40)};
  // The faults below change the entries of first, first + 1 and first + 2, which are the whole
  // chain only if the file takes exactly three clusters.
  ASSERT_GT(mmedb::build(database).size(), 2u * 4096u);
  ASSERT_LE(mmedb::build(database).size(), 3u * 4096u);
  struct Case {
    const char* what;
    // Runs after the database is added and before the disk is loaded. The database's record is
    // then the last in the FS2 root, which is why the faults on its fields change back().
    void (*fault)(image::DiskImage& disk, uint32_t first);
    int message;
  } const cases[] = {
      {"end mark after one cluster",
       [](image::DiskImage& d, uint32_t f) { d.setFat2(f, 0x0FFFFFFF); }, MsgUnexpectedEndOfChain},
      {"next cluster beyond the table", [](image::DiskImage& d, uint32_t f) { d.setFat2(f, 128); },
       MsgClusterNumberTooLarge},
      {"free cluster in the chain", [](image::DiskImage& d, uint32_t f) { d.setFat2(f + 1, 0); },
       MsgFatFreeInFileChain},
      {"chain goes on after the size",
       [](image::DiskImage& d, uint32_t f) {
         // The added cluster is itself ended properly, so the only fault is that the chain is
         // longer than the size allows.
         d.setFat2(f + 2, f + 3);
         d.setFat2(f + 3, 0x0FFFFFFF);
       },
       MsgEndMarkMissing},
      {"chain loops back", [](image::DiskImage& d, uint32_t f) { d.setFat2(f + 2, f); },
       MsgEndMarkMissing},
      {"first cluster 0",
       [](image::DiskImage& d, uint32_t) { image::putFirstCluster(d.fs2Records().back(), 0); },
       MsgFatFreeInFileChain},
      {"first cluster beyond the table",
       [](image::DiskImage& d, uint32_t) { image::putFirstCluster(d.fs2Records().back(), 500); },
       MsgClusterNumberTooLarge},
      {"first cluster is the end mark",
       [](image::DiskImage& d, uint32_t) {
         image::putFirstCluster(d.fs2Records().back(), 0x0FFFFFFF);
       },
       MsgUnexpectedEndOfChain},
      {"size beyond FS2",
       [](image::DiskImage& d, uint32_t) { image::putSize(d.fs2Records().back(), 0xFFFFFFFFu); },
       MsgClusterNumberTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    image::DiskImage disk;
    uint32_t first = mmedb::addTo(disk, database);
    c.fault(disk, first);
    EXPECT_EQ(load(disk), -1);
    EXPECT_EQ(fake::boxTexts(), std::vector<std::string>{messageText(c.message)});
    EXPECT_EQ(recordingTable.entries, nullptr);
    releaseRecordingDatabase();
    resetRecorderDisk();
  }

  // A size that FS2 could hold but no database has is refused before anything is read.
  image::Geometry geometry;
  geometry.fat2Sectors = 256;  // 32768 FS2 clusters: 128 MiB
  image::DiskImage disk(image::Series::Other, geometry);
  uint32_t first = mmedb::addTo(disk, database);
  // One byte over 64 MiB, while FS2 here holds 128 MiB: the refusal comes from the limit on a
  // database's size and not from the check against FS2.
  image::putSize(disk.fs2Records().back(), (64u << 20) + 1);
  EXPECT_EQ(load(disk), -1);
  EXPECT_EQ(fake::boxTexts(), std::vector<std::string>{messageLines({107, 102, 103, 104})});
  EXPECT_FALSE(traced("Load Dir (claster2 " + std::to_string(first) + ", sector " +
                      std::to_string(disk.fs2ClusterSector(first)) + ")"));
}

TEST_F(RecordingDbTest, ReloadFollowsTheRecorderType) {
  Database database;
  database.recordings = {recording(2, "0000AAAA", 1)};
  ASSERT_EQ(load(diskWith(database)), 0);
  EXPECT_STREQ(entry(0).quality, "EP");
  // Changing the setting does nothing to the loaded tables; the reload applies it. The same
  // quality code 0 reads "EP" in layout 2 and "MLP" in layout 3.
  settings.recorderType = 1;
  ASSERT_EQ(reloadRecordingDatabase(), 0);
  EXPECT_EQ(dbLayout, 3);
  EXPECT_STREQ(entry(0).quality, "MLP");
  settings.nameVariant = 1;
  ASSERT_EQ(reloadRecordingDatabase(), 0);
  // With true names the reload succeeds but leaves no table, so entries taken from the old one
  // must not be used after it.
  EXPECT_EQ(recordingTable.entries, nullptr);
}

TEST_F(RecordingDbTest, DemoDiskInEveryLayout) {
  for (int layout = 0; layout < mmedb::LayoutCount; ++layout) {
    for (image::Series series : {image::Series::Other, image::Series::RH200}) {
      SCOPED_TRACE("layout " + std::to_string(layout));
      ASSERT_EQ(load(image::demoImage(series, layout)), 0);
      EXPECT_TRUE(fake::boxes.empty());
      ASSERT_EQ(recordingTable.count, 5u);
      // Only the first eight characters are the same in all layouts; the rest is filled up to the
      // layout's name length, which the next check covers.
      EXPECT_EQ(std::string(entry(0).fileName).substr(0, 8), "0000A1B2");
      EXPECT_EQ(strlen(entry(0).fileName), static_cast<size_t>(mmedb::probeNameLength(layout)));
      EXPECT_EQ(std::string(entry(3).fileName).substr(0, 8), "0003C3D4");
      EXPECT_EQ(entry(3).partNumber, 3);
      ASSERT_EQ(titleTable.count, 1u);
      // The title is the only one and sums the parts in entries 1 to 3: 2276960 bytes.
      EXPECT_EQ(titleTable.entries[0].size, 2u * 524288u + 524288u + 4096u + 700000u);
      EXPECT_STREQ(entry(0).source, "BBC1");
      EXPECT_STREQ(entry(4).source, "DVD");
      releaseRecordingDatabase();
      resetRecorderDisk();
    }
  }
}

}  // namespace
