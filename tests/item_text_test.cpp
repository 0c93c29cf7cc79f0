// Names and item texts: the options that shape a root file's name, informative names
// from MME.DB, and the columns of the tree's lines, also for UTF-8 names.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "base/text.h"
#include "catalogue/item_text.h"
#include "catalogue/node_store.h"
#include "catalogue/recording_db.h"
#include "catalogue/title_folders.h"
#include "disk/fat.h"
#include "disk/recorder_disk.h"
#include "platform/system.h"
#include "settings/settings.h"
#include "tests/support/engine_test.h"
#include "tests/support/mmedb_builder.h"

namespace {

// The text, blanks added or characters cut to the given number of characters.
std::string pad(const std::string& text, size_t chars) {
  // Widths are counted in characters, not bytes, because the tree's columns are. A two-byte umlaut
  // counts as one: padded to 3 it gets two blanks and becomes 4 bytes long.
  size_t count = charCount(text.c_str());
  // The cut goes through bytesOfChars so that it falls between characters; a plain substr(0,
  // chars) could split a UTF-8 sequence.
  if (count >= chars) return text.substr(0, bytesOfChars(text.c_str(), chars));
  return text + std::string(chars - count, ' ');
}

// Aligns to the right by adding blanks in front. Unlike pad it doesn't cut: a text wider than the
// column comes back whole and moves what follows it.
std::string right(const std::string& text, size_t chars) {
  size_t count = charCount(text.c_str());
  return count >= chars ? text : std::string(chars - count, ' ') + text;
}

// The weekday is 1 for whatever date is given; it is not worked out from the date.
LocalTime calendar(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute,
                   uint16_t second) {
  LocalTime time;
  time.year = year;
  time.month = month;
  time.day = day;
  time.hour = hour;
  time.minute = minute;
  time.second = second;
  time.dayOfWeek = 1;
  return time;
}

// Expected dates are formatted by sys itself, so the tests don't fix one date format. The check is
// an EXPECT because ASSERT can't be used in a function that returns a value.
std::string systemDate(uint16_t year, uint16_t month, uint16_t day) {
  char text[256];
  EXPECT_EQ(sys.formatShortDate(calendar(year, month, day, 0, 0, 0), text, sizeof text), 0);
  return text;
}

// Serves for durations as well as times of day: 1000 seconds are written as systemTime(0, 16, 40).
// The date handed over is only a filler.
std::string systemTime(uint16_t hour, uint16_t minute, uint16_t second) {
  char text[256];
  EXPECT_EQ(sys.formatTime24(calendar(2000, 1, 1, hour, minute, second), text, sizeof text), 0);
  return text;
}

// "  size unit  date  time" as the plain line shows it from column 52.
std::string plainTail(const std::string& size, const std::string& unit, const std::string& date,
                      const std::string& time) {
  // The size must come with its leading blanks already in place; only date and time are aligned
  // here, to 10 and 8 characters. An empty unit still leaves the blanks on both sides of it.
  return size + " " + unit + "  " + right(date, 10) + "  " + right(time, 8);
}

// The line of a file with a recording: the duration stands in brackets, right-aligned to 8. The
// mark is 'R' when the date shown is the recording's start and a blank when it is the file's own.
std::string recordingTail(const std::string& size, const std::string& unit,
                          const std::string& duration, char mark, const std::string& date,
                          const std::string& time) {
  return size + " " + unit + "  [" + right(duration, 8) + "]  " + mark + " " + right(date, 10) +
         "  " + right(time, 8);
}

// Options as "field=value ...".
void setOptions(const std::string& options) {
  // Sets just the fields named and leaves the others as they were, so callers that loop over cases
  // clear settings first. "sourcePlacement=2" is split at position 15 into the field's name and
  // the number 2; an empty text sets nothing.
  std::istringstream words(options);
  std::string word;
  while (words >> word) {
    size_t equals = word.find('=');
    const SettingField* field = findSettingField(word.substr(0, equals).c_str());
    // A failed ASSERT leaves only this function: the remaining words stay unset and the calling
    // test runs on with the failure recorded.
    ASSERT_NE(field, nullptr) << word;
    settingValue(*field) = static_cast<uint8_t>(std::stoi(word.substr(equals + 1)));
  }
}

// NodeInfo is packed: its fields are compared as values (+field), never bound to a
// reference.
NodeInfo infoOf(const image::Record& record) {
  // Takes the NodeInfo straight from the raw directory record, where it starts at byte 90. It is
  // copied with memcpy since the bytes there need not be aligned for a direct access.
  NodeInfo info;
  memcpy(&info, record.bytes + 90, sizeof info);
  return info;
}

// What one call of buildItemText leaves behind. Name, extension and info are kept as they stand
// after the call, because it rewrites them in place: "0000XYZ" with "str" can come back as
// "XYZ.vro".
struct Built {
  bool shown;
  int entryIndex;
  std::string name;
  std::string extension;
  std::string text;
  NodeInfo info;
};

// info is taken by value: changes made to it reach the test only through Built.info, and the
// caller's own copy can be used again for the next case.
Built build(const std::string& name, const std::string& extension, NodeInfo info, bool rootFile) {
  char text[ItemTextSize];
  char nameBuffer[NodeNameSize];
  char extensionBuffer[16];
  copyText(nameBuffer, sizeof nameBuffer, name.c_str());
  copyText(extensionBuffer, sizeof extensionBuffer, extension.c_str());
  ItemTextResult result = buildItemText(text, nameBuffer, extensionBuffer, &info, rootFile);
  // The text is read only for an item that is shown. The buffer starts uninitialised, so for a
  // hidden one an empty string stands in its place.
  return {result.shown,
          result.entryIndex,
          nameBuffer,
          extensionBuffer,
          result.shown ? std::string(text) : std::string(),
          info};
}

class ItemTextTest : public EngineTest {
 protected:
  void TearDown() override {
    // The store is given back before the base class tears down, and after every test, so that one
    // which took it, such as TitleFolderText, leaves nothing to the next.
    releaseNodeStore();
    EngineTest::TearDown();
  }

  void open(image::DiskImage& disk) { openDisk(disk, true); }
};

TEST_F(ItemTextTest, RootFileNamesThroughTheOptions) {
  image::DiskImage disk;
  disk.addFile(image::DiskImage::Root, "0000XYZ", "str", 1000);
  open(disk);
  // The first file added to the root is record 2. Its info serves all the cases below, whatever
  // name they use, so the name under test need not be on the disk.
  NodeInfo single = infoOf(disk.records(image::DiskImage::Root)[2]);
  NodeInfo several = single;
  // A value other than zero here makes the file count as one of several parts. That decides
  // whether number 0000 is shown: "XYZ.___0.vro" with it, "XYZ.vro" without.
  several.partWord2 = 7;
  // The first four characters are the part number and move behind the name, leading zeros turned
  // into underscores: "0012AB" becomes "AB.__12". With keepPartNumberZeros the zeros stay, and
  // with keepPartNumberInFront the name is not rearranged at all.
  struct {
    const char* options;
    const char* name;
    const char* extension;
    bool severalParts;
    const char* expected;  // nullptr: hidden
  } const cases[] = {
      {"", "0000ABCD", "idx", false, nullptr},
      {"", "0003XYZ", "str", true, "XYZ.___3.vro"},
      {"keepStrExtension=1", "0000XYZ", "str", false, "XYZ.vro"},
      {"nameVariant=1", "0000ABCD", "idx", false, nullptr},
      {"nameVariant=1 showIdxFiles=1", "0000ABCD", "idx", false, "ABCD.____.idx"},
      {"nameVariant=1", "0003XYZ", "str", true, "XYZ.___3.vro"},
      {"nameVariant=1", "0000XYZ", "str", true, "XYZ.___0.vro"},
      {"nameVariant=1", "0000XYZ", "str", false, "XYZ.vro"},
      {"nameVariant=1 showSinglePartNumber=1", "0000XYZ", "str", false, "XYZ.____.vro"},
      {"nameVariant=1 showSinglePartNumber=1 keepPartNumberZeros=1", "0000XYZ", "str", false,
       "XYZ.0000.vro"},
      {"nameVariant=1 keepPartNumberZeros=1", "0003XYZ", "str", true, "XYZ.0003.vro"},
      {"nameVariant=1 keepStrExtension=1", "0012AB", "str", false, "AB.__12.str"},
      {"nameVariant=1", "0A00CD", "vro", false, "CD._A00.vro"},
      {"nameVariant=1", "G001XYZ", "str", false, "XYZ.vro"},  // no hexadecimal number
      {"nameVariant=1", "0001XYZ", "", false, "XYZ.___1"},
      {"nameVariant=1", "00A", "str", false, ".__A.vro"},
      {"nameVariant=1", "0000", "str", false, "0000.vro"},  // never an empty name
      {"nameVariant=1 keepPartNumberInFront=1", "0003XYZ", "str", true, "0003XYZ.vro"},
      {"nameVariant=1 keepPartNumberInFront=1 keepStrExtension=1", "0003XYZ", "str", true,
       "0003XYZ.str"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.options) + " " + c.name + "." + c.extension);
    // Each case starts from cleared settings; otherwise the options of the case before would still
    // apply.
    memset(&settings, 0, sizeof settings);
    settings.language = 1;
    setOptions(c.options);
    Built built = build(c.name, c.extension, c.severalParts ? several : single, true);
    if (!c.expected) {
      EXPECT_FALSE(built.shown);
      continue;
    }
    ASSERT_TRUE(built.shown);
    EXPECT_EQ(built.name, c.expected);
    // No MME.DB is on this disk, so there is no entry to find and the name can only come from the
    // file's own name.
    EXPECT_EQ(built.entryIndex, -1);
    EXPECT_EQ(+built.info.kind, KindFile);
    EXPECT_EQ(built.text.substr(0, 2 + strlen(c.expected)), std::string("  ") + c.expected);
  }
  EXPECT_TRUE(fake::boxes.empty());
}

TEST_F(ItemTextTest, FilesOutsideTheRootAndFolders) {
  NodeInfo info{};
  info.kind = KindFile;
  Built built = build("0003XYZ", "str", info, false);
  EXPECT_EQ(built.name, "0003XYZ.str");
  EXPECT_EQ(+built.info.kind, KindFile);  // no chain check away from the root
  info.kind = KindFolder;
  // Even with rootFile set, a folder's name is not split into number and name, and its text is the
  // bare name without leading blanks or columns.
  built = build("0003XYZ", "", info, true);
  EXPECT_EQ(built.name, "0003XYZ");
  EXPECT_EQ(built.text, "0003XYZ");
}

TEST_F(ItemTextTest, LongestNamesStayInTheirBuffers) {
  image::DiskImage disk;
  disk.addFile(image::DiskImage::Root, "0000XYZ", "str", 1000);
  open(disk);
  NodeInfo info = infoOf(disk.records(image::DiskImage::Root)[2]);
  // 127 characters of four bytes make 508 bytes, and the extension adds 12, which just fits its
  // buffer of 16 with the terminator. Limits counted in characters instead of bytes would show up
  // here.
  std::string longest;
  for (int i = 0; i < 127; ++i)
    longest += "\xF0\x9F\x98\x80";  // four bytes in UTF-8
  std::string extension = "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80";
  for (const char* options : {"nameVariant=1", "nameVariant=1 showSinglePartNumber=1", ""}) {
    for (bool root : {true, false}) {
      SCOPED_TRACE(std::string(options) + (root ? " root" : ""));
      memset(&settings, 0, sizeof settings);
      setOptions(options);
      settings.sizeUnit = 3;
      Built built = build(longest, extension, info, root);
      ASSERT_TRUE(built.shown);
      // Strictly less, since the terminating zero needs a byte of the buffer too.
      EXPECT_LT(built.name.size(), NodeNameSize);
      EXPECT_LT(built.text.size(), ItemTextSize);
      EXPECT_LT(built.extension.size(), 16u);
      EXPECT_EQ(built.text.substr(0, 2), "  ");
    }
  }
}

TEST_F(ItemTextTest, PlainLineColumns) {
  struct {
    const char* name;
    const char* extension;
  } const cases[] = {
      {"Song", "mp3"},
      {"Ein sehr langer Name mit Umlauten: \xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F und noch viel mehr",
       "avi"},
      {"\xD0\x94\xD0\xBB\xD0\xB8\xD0\xBD\xD0\xBD\xD0\xBE\xD0\xB5 \xD0\xB8\xD0\xBC\xD1\x8F "
       "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB\xD0\xB0 \xD0\xB8\xD0\xB7 \xD0\xBF\xD1\x8F\xD1\x82\xD0\xB8 "
       "\xD1\x81\xD0\xBB\xD0\xBE\xD0\xB2 \xD0\xB8 \xD0\xB5\xD1\x89\xD1\x91 "
       "\xD0\xB4\xD0\xB2\xD1\x83\xD1\x85",
       "jpg"},
  };
  NodeInfo info{};
  info.kind = KindFile;
  info.size = 1234567890;
  info.year = 2008;
  info.month = 3;
  info.day = 15;
  info.hour = 20;
  info.minute = 5;
  info.second = 9;
  // The size column of plain bytes is 15 characters wide: 13 for this number with its blanks
  // between the thousands, and two in front.
  std::string tail =
      plainTail("  1 234 567 890", "", systemDate(2008, 3, 15), systemTime(20, 5, 9));
  for (const auto& c : cases) {
    std::string full = std::string(c.name) + "." + c.extension;
    Built built = build(c.name, c.extension, info, false);
    EXPECT_EQ(built.name, full);
    // The name column holds 50 characters after two blanks. The second name has 62 with its
    // extension and loses 12 in the line, though not in built.name; the third has 45 characters in
    // 78 bytes and gets five blanks.
    EXPECT_EQ(built.text, "  " + pad(full, 50) + tail) << c.name;
  }
}

// A size wider than its column is shown whole; the columns to its right move over.
TEST_F(ItemTextTest, WideSizesPushTheColumnsToTheirRight) {
  NodeInfo info{};
  info.kind = KindFile;
  info.size = 2147482599424ull;  // a chain over a whole 2 TB disk
  info.year = 2008;
  info.month = 3;
  info.day = 15;
  Built built = build("Film", "avi", info, false);
  // This size takes 17 characters instead of 15, so date and time start two columns further right.
  EXPECT_EQ(built.text,
            "  " + pad("Film.avi", 50) +
                plainTail("2 147 482 599 424", "", systemDate(2008, 3, 15), systemTime(0, 0, 0)));
  settings.sizeUnit = 3;
  info.size = 200ull << 30;  // 200 Gb: three digits before the point
  built = build("Film", "avi", info, false);
  EXPECT_EQ(built.text,
            "  " + pad("Film.avi", 50) +
                plainTail("200.000", "Gb", systemDate(2008, 3, 15), systemTime(0, 0, 0)));
}

TEST_F(ItemTextTest, DatesOfAllZerosAndSizeUnits) {
  NodeInfo info{};
  info.kind = KindFile;
  info.size = 1234567890;
  struct {
    int unit;
    const char* size;
    const char* unitText;
  } const cases[] = {
      {0, "  1 234 567 890", ""},
      {1, " 1 205 632.7", "Kb"},
      {2, " 1 177.38", "Mb"},
      {3, " 1.150", "Gb"},
  };
  // The units divide by 1024 each time and show one, two and three decimals: 1234567890 bytes are
  // 1205632.7 Kb, 1177.38 Mb and 1.150 Gb.
  for (const auto& c : cases) {
    settings.sizeUnit = static_cast<uint8_t>(c.unit);
    Built built = build("a", "b", info, false);
    // A date whose fields are all zero is shown as 1 January 1900, at midnight.
    EXPECT_EQ(built.text, pad("  a.b", 52) + plainTail(c.size, c.unitText, systemDate(1900, 1, 1),
                                                       systemTime(0, 0, 0)));
  }
}

class InformativeNameTest : public ItemTextTest {
 protected:
  void SetUp() override {
    ItemTextTest::SetUp();
    mmedb::Database database;
    // nameTime is left unset for News, and its expected names begin with 0803152015 although its
    // start lies in 2007: the date in the name and the date in the line are separate values.
    mmedb::Recording news;
    news.title = "News";
    news.start = {2007, 1, 2, 3, 4, 5};
    news.source = 0;
    news.channel = "TV1   ";
    news.quality = 3;
    news.parts = {{mmedb::partName(2, "0000AAAA"), 1000, 3725}};
    mmedb::Recording film;
    film.title = "Film";
    film.nameTime = {2008, 3, 15, 12, 30};
    film.start = {2008, 3, 15, 12, 30, 0};
    film.source = 1;
    film.quality = 2;
    // Part i has i times 600000 bytes and i times 1000 seconds, so each part differs and the
    // title's sums are easy to check: 3600000 bytes and 6000 seconds.
    for (int i = 1; i <= 3; ++i) {
      film.parts.push_back({mmedb::partName(2, "000" + std::to_string(i) + "BBBB"),
                            static_cast<uint64_t>(i) * 600000, static_cast<uint32_t>(i) * 1000});
    }
    database.recordings = {news, film};
    // part() depends on this order: the str file, then the idx file, for one part after the other,
    // beginning at record 2. Anything put into the root before them would shift its index.
    for (const mmedb::Recording& recording : database.recordings) {
      for (const mmedb::Part& part : recording.parts) {
        disk_.addFile(image::DiskImage::Root, part.name, "str", part.size, stamp_);
        disk_.addFile(image::DiskImage::Root, part.name, "idx", 4096, stamp_);
      }
    }
    mmedb::addTo(disk_, database);
    open(disk_);
  }

  // The str file of part (0: News; 1 to 3: the parts of Film).
  Built part(int index, const char* extension = "str") {
    // Two records per part, after the first two of the root: part 2 has its str file in record 6
    // and its idx file in record 7.
    const image::Record& record =
        disk_.records(image::DiskImage::Root)[2 + 2 * index + (extension[0] == 'i')];
    std::string name = index == 0 ? mmedb::partName(2, "0000AAAA")
                                  : mmedb::partName(2, "000" + std::to_string(index) + "BBBB");
    return build(name, extension, infoOf(record), true);
  }

  image::DiskImage disk_;
  image::Stamp stamp_{2009, 6, 7, 8, 9, 10};
};

TEST_F(InformativeNameTest, NamesByOptions) {
  struct {
    const char* options;
    int part;
    const char* expected;
  } const cases[] = {
      {"", 0, "0803152015 News.vro"},
      {"", 2, "0803151230 Film.002.vro"},
      {"sourcePlacement=1 qualityPlacement=1", 2, "0803151230 Film.AV1.SP.002.vro"},
      {"sourcePlacement=1", 0, "0803152015 News.TV1.vro"},
      {"qualityPlacement=1 sourcePlacement=2", 0, "0803152015 News.XP.vro"},
      {"keepStrExtension=1 keepPartNumberInFront=1 showSinglePartNumber=1", 1,
       "0803151230 Film.001.vro"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    memset(&settings, 0, sizeof settings);
    setOptions(c.options);
    Built built = part(c.part);
    ASSERT_TRUE(built.shown);
    EXPECT_EQ(built.name, c.expected);
    EXPECT_EQ(built.extension, "vro");
    // Entries are counted by part across the recordings: News has 0, the parts of Film 1 to 3.
    EXPECT_EQ(built.entryIndex, c.part);
  }
  EXPECT_FALSE(part(0, "idx").shown);
  // For a file with a recording the idx stays hidden even with this option, unlike the idx files
  // without an entry in RootFileNamesThroughTheOptions.
  settings.showIdxFiles = 1;
  EXPECT_FALSE(part(0, "idx").shown);
  EXPECT_TRUE(fake::boxes.empty());
}

TEST_F(InformativeNameTest, RecordingLineColumns) {
  std::string dateR = systemDate(2008, 3, 15);
  std::string timeR = systemTime(12, 30, 0);
  std::string tail = recordingTail("        600 000", "", systemTime(0, 16, 40), 'R', dateR, timeR);
  std::string name = "  0803151230 Film.001.vro";
  // After the name's 59 columns come 7 for the source and 4 for the quality. A field left out
  // gives its width to the name: 63 without quality, 66 without source, 70 without both.
  struct {
    const char* options;
    std::string expected;
  } const cases[] = {
      {"", pad(name, 59) + "AV1    SP  " + tail},
      {"qualityPlacement=2", pad(name, 63) + "AV1    " + tail},
      {"qualityPlacement=1", pad("  0803151230 Film.SP.001.vro", 63) + "AV1    " + tail},
      {"sourcePlacement=2", pad(name, 66) + "SP  " + tail},
      {"sourcePlacement=1 qualityPlacement=1", pad("  0803151230 Film.AV1.SP.001.vro", 70) + tail},
      {"hideVroExtension=1", pad("  0803151230 Film.001", 59) + "AV1    SP  " + tail},
      {"dateSource=1", pad(name, 59) + "AV1    SP  " +
                           recordingTail("        600 000", "", systemTime(0, 16, 40), ' ',
                                         systemDate(2009, 6, 7), systemTime(8, 9, 10))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    memset(&settings, 0, sizeof settings);
    setOptions(c.options);
    Built built = part(1);
    EXPECT_EQ(built.text, c.expected);
  }
  settings.hideVroExtension = 1;
  EXPECT_EQ(part(1).name, "0803151230 Film.001.vro");  // the hidden extension stays in the name
}

TEST_F(InformativeNameTest, StartOfTheRecordingBecomesTheFileDate) {
  Built built = part(0);
  EXPECT_EQ(+built.info.year, 2007);
  EXPECT_EQ(+built.info.month, 1);
  EXPECT_EQ(+built.info.day, 2);
  EXPECT_EQ(+built.info.hour, 3);
  EXPECT_EQ(+built.info.minute, 4);
  EXPECT_EQ(+built.info.second, 5);
  settings.dateSource = 1;
  // part() reads the info afresh from the record, so the date written by the first call is gone
  // and the file's own stamp shows.
  built = part(0);
  EXPECT_EQ(+built.info.year, 2009);
  EXPECT_EQ(+built.info.hour, 8);
}

TEST_F(InformativeNameTest, TitleFolderText) {
  ASSERT_EQ(takeNodeStore(), 0);
  // Node 2 becomes the last valid one, which the call with 3 at the end relies on.
  nodeStore.count = 3;
  memset(&nodeStore.nodes[2], 0, sizeof(CatalogueNode));
  nodeStore.nodes[2].entryIndex = 1;  // part 1 of Film
  // The line shows the sums over the three parts, 600000 + 1200000 + 1800000 bytes and 6000
  // seconds, though the node refers to part 1 alone. Its date stays the recording's even with
  // dateSource=1.
  std::string tail = recordingTail("      3 600 000", "", systemTime(1, 40, 0), 'R',
                                   systemDate(2008, 3, 15), systemTime(12, 30, 0));
  struct {
    const char* options;
    std::string expected;
  } const cases[] = {
      {"", pad("  0803151230 Film [3]", 59) + "AV1    SP  " + tail},
      {"dateSource=1", pad("  0803151230 Film [3]", 59) + "AV1    SP  " + tail},
      {"hideVroExtension=1", pad("  0803151230 Film", 59) + "AV1    SP  " + tail},
      {"sourcePlacement=1 qualityPlacement=1", pad("  0803151230 Film.AV1.SP [3]", 70) + tail},
      {"sourcePlacement=1 qualityPlacement=2", pad("  0803151230 Film.AV1 [3]", 70) + tail},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    memset(&settings, 0, sizeof settings);
    setOptions(c.options);
    char text[ItemTextSize];
    titleText(text, sizeof text, 2);
    EXPECT_EQ(std::string(text), c.expected);
  }
  // Filled beforehand, so that an empty result proves that titleText wrote to the buffer.
  char text[ItemTextSize] = "x";
  titleText(text, sizeof text, 3);  // beyond the nodes
  EXPECT_STREQ(text, "");
}

TEST_F(InformativeNameTest, ColumnsCountCharactersOfUtf8Titles) {
  mmedb::Database database;
  mmedb::Recording recording;
  for (int i = 0; i < 40; ++i)
    recording.title += "\xC3\xA4";  // cut at 33 characters
  recording.parts = {{mmedb::partName(2, "0000CCCC"), 1000, 60}};
  database.recordings = {recording};
  image::DiskImage disk;
  disk.addFile(image::DiskImage::Root, recording.parts[0].name, "str", 1000);
  mmedb::addTo(disk, database);
  // SetUp has already opened disk_; its state has to go before another disk is opened.
  resetRecorderDisk();
  open(disk);
  Built built =
      build(recording.parts[0].name, "str", infoOf(disk.records(image::DiskImage::Root)[2]), true);
  // Ten digits and a blank, the 33 characters left of the title, and ".vro": 48 characters, but 81
  // bytes.
  EXPECT_EQ(charCount(built.name.c_str()), 11u + 33u + 4u);
  // Column 59 as a byte offset: the 33 two-byte characters before it put it at byte 92.
  size_t column59 = bytesOfChars(built.text.c_str(), 59);
  EXPECT_EQ(built.text.substr(0, column59), pad("  " + built.name, 59));
  EXPECT_EQ(built.text.substr(column59, 11), "AV1    EP  ");
}

}  // namespace
