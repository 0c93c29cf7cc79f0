// The service trace's hex dump: line layout, the zero tail and its marker.
#include <gtest/gtest.h>

#include <vector>

#include "base/trace.h"
#include "tests/support/engine_test.h"

namespace {

// Passes small buffers to traceHexDump and compares the lines that arrive in the trace. A line
// covers up to 128 bytes in groups of eight, after its number and hexadecimal offset. Zeros that
// run to the end of the buffer are cut and replaced by a marker, and the cases lie around the
// places where that cut can fall.
class HexDumpTest : public EngineTest {};

// Builds the line expected for 128 equal bytes: 13 characters of head, three for each byte and one
// blank after each group of eight, 413 in all. The last group has its blank too, so the line ends
// in one.
std::string fullLine(int number, unsigned offset, uint8_t value) {
  char head[32];
  snprintf(head, sizeof head, "%4d: %06X:", number, offset);
  std::string line = head;
  char byte[8];
  snprintf(byte, sizeof byte, " %02X", value);
  for (int j = 0; j < 128; ++j) {
    line += byte;
    if (j % 8 == 7) line += " ";
  }
  return line;
}

TEST_F(HexDumpTest, ZeroBufferIsOneLine) {
  std::vector<uint8_t> buffer(512, 0);
  traceHexDump(buffer.data(), buffer.size());
  EXPECT_EQ(traceLines(), std::vector<std::string>{"All bytes == 0"});
}

TEST_F(HexDumpTest, FirstBytesOnlyEndWithTheZeroMarker) {
  std::vector<uint8_t> buffer(512, 0);
  buffer[0] = 0x4C;
  buffer[1] = 0x47;
  traceHexDump(buffer.data(), buffer.size());
  // The marker stands for the 510 zeros left out.
  EXPECT_EQ(traceLines(), std::vector<std::string>{"   1: 000000: 4C 47 (0)"});
}

TEST_F(HexDumpTest, MarkerAfterTheEighthByteFollowsTheGroupBlank) {
  std::vector<uint8_t> buffer(256, 0);
  for (int i = 0; i < 8; ++i)
    buffer[i] = static_cast<uint8_t>(i + 1);
  traceHexDump(buffer.data(), buffer.size());
  // Two blanks precede the marker: one closes the group, the other belongs to the marker.
  EXPECT_EQ(traceLines(), std::vector<std::string>{"   1: 000000: 01 02 03 04 05 06 07 08  (0)"});
}

TEST_F(HexDumpTest, FullSectorHasFourLinesWithoutMarker) {
  std::vector<uint8_t> buffer(512, 0xAB);
  traceHexDump(buffer.data(), buffer.size());
  std::vector<std::string> expected = {fullLine(1, 0x000, 0xAB), fullLine(2, 0x080, 0xAB),
                                       fullLine(3, 0x100, 0xAB), fullLine(4, 0x180, 0xAB)};
  EXPECT_EQ(traceLines(), expected);
  EXPECT_EQ(traceLines()[0].back(), ' ');
}

TEST_F(HexDumpTest, LineEndingOnTheLastNonZeroByteShowsOneZeroMore) {
  std::vector<uint8_t> buffer(512, 0);
  for (int i = 0; i < 128; ++i)
    buffer[i] = 0x11;
  traceHexDump(buffer.data(), buffer.size());
  ASSERT_EQ(traceLines().size(), 2u);
  EXPECT_EQ(traceLines()[0], fullLine(1, 0, 0x11));
  EXPECT_EQ(traceLines()[1], "   2: 000080: 00 (0)");
}

TEST_F(HexDumpTest, NonZeroLastByteOfTheBufferHasNoMarker) {
  std::vector<uint8_t> buffer(256, 0);
  buffer[255] = 0x7F;
  traceHexDump(buffer.data(), buffer.size());
  ASSERT_EQ(traceLines().size(), 2u);
  EXPECT_EQ(traceLines()[1].substr(0, 14), "   2: 000080: ");
  EXPECT_EQ(traceLines()[1].find("(0)"), std::string::npos);
  // The four characters are the last byte with its blank and the closing blank of its group.
  EXPECT_EQ(traceLines()[1].substr(traceLines()[1].size() - 4), " 7F ");
}

TEST_F(HexDumpTest, NothingIsWrittenWithoutATrace) {
  setTraceView(nullptr);
  std::vector<uint8_t> buffer(512, 1);
  traceHexDump(buffer.data(), buffer.size());
  traceLine("lost");
  // The view is put back before the lines are read, so an empty list shows that both writes were
  // dropped, not held.
  setTraceView(traceListView());
  EXPECT_TRUE(traceLines().empty());
}

TEST_F(HexDumpTest, LineNumbersWidenPastFourDigitsOfOffset) {
  std::vector<uint8_t> buffer(128 * 12, 0x01);
  traceHexDump(buffer.data(), buffer.size());
  ASSERT_EQ(traceLines().size(), 12u);
  EXPECT_EQ(traceLines()[11].substr(0, 14), "  12: 000580: ");
}

}  // namespace
