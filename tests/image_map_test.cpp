// The map of a disk image in GNU ddrescue's format: read strictly, kept as blocks that
// always cover the device, written as ddrescue writes it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "disk/image_map.h"
#include "platform/system.h"
#include "tests/support/engine_test.h"

namespace {

// Checks that a map is parsed strictly, stays consistent while statuses are set, and survives
// being written and read back. Most tests flatten a map into one string of position, size and
// status: \"512+512+ \" is 512 finished bytes from position 512, the first plus a separator and
// the last the status. Parsing takes the size of the device as well as the text, and the blocks
// that result cover exactly that size. The refusals are a table of malformed texts, each with the
// line the error must name.
std::string blocksOf(const ImageMap& map) {
  std::string text;
  map.forEach(0, map.size(), [&](const MapBlock& block) {
    text += std::to_string(block.pos) + "+" + std::to_string(block.size) + block.status + " ";
  });
  return text;
}

TEST(ImageMapTest, ReadsDdrescuesOwnMapWithItsCommentsAndStatusLine) {
  // The example of ddrescue's manual.
  const std::string text =
      "# Mapfile. Created by GNU ddrescue version 1.27\n"
      "# Command line: ddrescue -d -c18 /dev/fd0 fdimage mapfile\n"
      "# Start time:   2015-07-21 09:37:44\n"
      "# Current time: 2015-07-21 09:38:19\n"
      "# Copying non-tried blocks... Pass 1 (forwards)\n"
      "# current_pos  current_status  current_pass\n"
      "0x00120000     ?               1\n"
      "#      pos        size  status\n"
      "0x00000000  0x00117000  +\n"
      "0x00117000  0x00000200  -\n"
      "0x00117200  0x00001000  /\n"
      "0x00118200  0x00007E00  *\n"
      "0x00120000  0x00048000  ?\n";
  ImageMap map;
  MapError error;
  // The size given, 0x168000 or 1474560 bytes, is where the example's last block ends: 1179648 +
  // 294912. Nothing has to be cut off or filled in here.
  ASSERT_TRUE(parseImageMap(text, 0x168000, &map, &error)) << error.line << error.reason;
  EXPECT_EQ(map.currentPos, 0x120000u);
  EXPECT_EQ(map.currentPhase, PhaseCopying);
  EXPECT_EQ(map.currentPass, 1);
  EXPECT_EQ(blocksOf(map), "0+1142784+ 1142784+512- 1143296+4096/ 1147392+32256* 1179648+294912? ");
  EXPECT_EQ(map.bytes(MapFinished), 0x117000u);
  EXPECT_EQ(map.blocks(MapBadSector), 1u);
  // The length ends the range exclusively: 0x117000 bytes from 0 are finished, and one more takes
  // in the first bad byte.
  EXPECT_TRUE(map.finished(0, 0x117000));
  EXPECT_FALSE(map.finished(0, 0x117001));
  // The limit lies beyond the end of the device, which the search must accept.
  EXPECT_EQ(map.firstUnfinished(0x1000, 0x200000), 0x117000u);
}

// A text that must be refused and the line, counted from 1, that the error must name; an empty
// text gives 0.
struct BadMap {
  std::string text;
  uint32_t line;
};

class ImageMapRefusal : public ::testing::TestWithParam<BadMap> {};

TEST_P(ImageMapRefusal, NamesTheLine) {
  ImageMap map;
  MapError error;
  EXPECT_FALSE(parseImageMap(GetParam().text, 1 << 20, &map, &error));
  EXPECT_EQ(error.line, GetParam().line) << error.reason;
  EXPECT_STRNE(error.reason, "");
}

// With nothing but comments the error names the last line. A leading zero means octal, so 09 is
// refused. In the row before the last the size itself is below 2^63, but added to position 0x100
// it passes that limit. The last text holds a zero byte, so its length of 17 is given; otherwise
// the string would end there.
INSTANTIATE_TEST_SUITE_P(
    Malformed, ImageMapRefusal,
    ::testing::Values(BadMap{"", 0}, BadMap{"# only comments\n\n", 2},
                      BadMap{"0 x 1\n0 0x100 +\n", 1},   // unknown phase
                      BadMap{"0 + 0\n", 1},              // pass 0
                      BadMap{"0 + 0x1\n", 1},            // pass not decimal
                      BadMap{"zero + 1\n", 1},           // position
                      BadMap{"0 + 1 extra words\n", 1},  //
                      BadMap{"0 + 1\n0 0x100 F\n", 2},   // a phase as a block's status
                      BadMap{"0 + 1\n0 0 +\n", 2},       // empty block
                      BadMap{"0 + 1\n0 0x100\n", 2},     // no status
                      BadMap{"0 + 1\n0 0x100 +\n0x200 0x100 -\n", 3},     // a gap
                      BadMap{"0 + 1\n0 0x100 +\n0x80 0x100 -\n", 3},      // overlap
                      BadMap{"0 + 1\n0 0x1G +\n", 2},                     // not hex
                      BadMap{"0 + 1\n09 1 +\n", 2},                       // not octal
                      BadMap{"0 + 1\n0 0xFFFFFFFFFFFFFFFF +\n", 2},       // past 2^63
                      BadMap{"0 + 1\n0 99999999999999999999999 +\n", 2},  // past 2^64
                      BadMap{"0 + 1\n0 0x100 +\n0x100 0x7FFFFFFFFFFFFFFF ?\n", 3},
                      BadMap{std::string("0 + 1\n0 0x100 +\0\n", 17), 2}));

TEST(ImageMapTest, NothingReachesBeyondTheImageAndWhatTheMapLacksIsNotTried) {
  ImageMap map;
  MapError error;
  // The map claims 16 MiB finished; the image has 1 MiB. Octal and decimal numbers too.
  ASSERT_TRUE(parseImageMap("# c\n  0 + # status\n0 16777216 +\n", 1 << 20, &map, &error));
  EXPECT_EQ(blocksOf(map), "0+1048576+ ");
  // 01000 is octal for 512. The map lists only bytes 512 to 1023, so the stretch before them and
  // the 1047552 bytes after them are filled in as not tried. The same map object is parsed into
  // again, and nothing of its former blocks may remain.
  ASSERT_TRUE(parseImageMap("0 - 3\n01000 01000 +\n", 1 << 20, &map, &error));
  EXPECT_EQ(map.currentPhase, PhaseRetrying);
  EXPECT_EQ(map.currentPass, 3);
  EXPECT_EQ(blocksOf(map), "0+512? 512+512+ 1024+1047552? ");
  // The status line of ddrescue before 1.20 has no pass.
  ASSERT_TRUE(parseImageMap("0x200 *\n0 0x400 *\r\n", 0x400, &map, &error));
  // A missing pass counts as 1. The CR before the line end is accepted too.
  EXPECT_EQ(map.currentPass, 1);
  EXPECT_EQ(blocksOf(map), "0+1024* ");
}

// Applies random changes both to a map and to a plain string with one character for each byte,
// then compares the two. The seeds are fixed, so a failure can be repeated from the seed it
// prints.
TEST(ImageMapTest, SettingStatusesKeepsBlocksAndCountsTrueOfEveryByte) {
  const char statuses[] = "?*/-+";
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    std::mt19937 random(seed);
    uint64_t size = 1 + random() % 5000;
    ImageMap map(size);
    // A new map is not tried from end to end, so the string starts as question marks.
    std::string truth(size, '?');
    for (int step = 0; step < 60; ++step) {
      // The position may lie up to 9 bytes past the end and the length may be 0 or run over the
      // end, so set must clip such ranges or ignore them.
      uint64_t pos = random() % (size + 10);
      uint64_t length = random() % 300;
      char status = statuses[random() % 5];
      map.set(pos, length, status);
      for (uint64_t i = pos; i < pos + length && i < size; ++i)
        truth[i] = status;
    }
    std::string rebuilt;
    char last = 0;
    uint32_t blocks = 0;
    map.forEach(0, size, [&](const MapBlock& block) {
      // Neighbouring blocks of one status must have been merged. The starting value 0 is no
      // status, so the first block passes.
      ASSERT_NE(block.status, last) << "two blocks of one status side by side, seed " << seed;
      last = block.status;
      rebuilt.append(block.size, block.status);
      ++blocks;
    });
    ASSERT_EQ(rebuilt, truth) << "seed " << seed;
    EXPECT_EQ(blocks, map.blockCount());
    for (char status : std::string(statuses)) {
      uint64_t bytes = std::count(truth.begin(), truth.end(), status);
      EXPECT_EQ(map.bytes(status), bytes) << status << " seed " << seed;
      uint32_t runs = 0;
      for (uint64_t i = 0; i < size; ++i)
        runs += truth[i] == status && (i == 0 || truth[i - 1] != status);
      EXPECT_EQ(map.blocks(status), runs) << status << " seed " << seed;
    }
    uint64_t from = random() % size;
    uint64_t firstOther = truth.find_first_not_of('+', from);
    // When everything from the start on is finished, the limit itself is returned.
    EXPECT_EQ(map.firstUnfinished(from, size), firstOther == std::string::npos ? size : firstOther);
  }
}

// Takes the engine fixture for its folder(), where the map file is saved.
class ImageMapFileTest : public EngineTest {};

TEST_F(ImageMapFileTest, IsWrittenAsDdrescueWritesItAndReadBack) {
  ImageMap map(0x100000);
  // The three ranges meet without a gap and fill the device: 0x80000 + 0x400 + 0x7FC00 = 0x100000.
  map.set(0, 0x80000, MapFinished);
  map.set(0x80000, 0x400, MapBadSector);
  map.set(0x80400, 0x7FC00, MapFinished);
  map.currentPos = 0x80400;
  map.currentPhase = PhaseFinished;
  std::string text =
      formatImageMap(map, {"ravelin image out.img", "2027-01-04 13:22:34", "Finished"});
  // Compared exactly from the status comment on. The lines before it hold the version and the
  // current time, so only their fixed parts are checked.
  std::string tail = text.substr(text.find("# Finished\n"));
  EXPECT_EQ(tail,
            "# Finished\n"
            "# current_pos  current_status  current_pass\n"
            "0x00080400     +               1\n"
            "#      pos        size  status\n"
            "0x00000000  0x00080000  +\n"
            "0x00080000  0x00000400  -\n"
            "0x00080400  0x0007FC00  +\n");
  EXPECT_EQ(text.rfind("# Mapfile. Created by Ravelin version ", 0), 0u);
  EXPECT_NE(text.find("\n# Command line: ravelin image out.img\n# Start time:   2027-01-04 "
                      "13:22:34\n# Current time: "),
            std::string::npos);
  ImageMap back;
  MapError error;
  ASSERT_TRUE(parseImageMap(text, map.size(), &back, &error));
  EXPECT_EQ(blocksOf(back), blocksOf(map));
  EXPECT_EQ(back.currentPos, map.currentPos);
  EXPECT_EQ(back.currentPhase, map.currentPhase);

  // Saved under a temporary name and renamed: nothing is left beside it.
  std::string path = folder() + "/out.img.map";
  ASSERT_EQ(saveImageMap(path.c_str(), map, {"ravelin", "2027-01-04 13:22:34", "Finished"}), 0);
  // Loading returns 1 when a map was read and 0, as the last check shows, when there is no such
  // file.
  EXPECT_EQ(loadImageMap(path.c_str(), map.size(), &back, &error), 1);
  EXPECT_EQ(blocksOf(back), blocksOf(map));
  FileEntry entry;
  EXPECT_EQ(sys.findFile((path + ".tmp").c_str(), &entry), 0);
  EXPECT_EQ(loadImageMap((path + ".none").c_str(), map.size(), &back, &error), 0);
}

}  // namespace
