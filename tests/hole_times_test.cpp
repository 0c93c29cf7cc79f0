// The recording's times of a damaged copy's holes, from the clocks of the packs around
// each hole in the copy itself.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "recover/hole_times.h"
#include "recover/mpeg_pack.h"
#include "tests/support/engine_test.h"
#include "tests/support/image_recovery.h"

namespace {

class HoleTimesTest : public EngineTest {
 protected:
  // A copy of packs, one a second of the clock from first, with zeros in the holes.
  std::string writeCopy(uint64_t first, uint32_t packs, const std::vector<ByteRange>& holes) {
    std::vector<uint8_t> bytes(uint64_t{packs} * PackSize);
    for (uint32_t k = 0; k < packs; ++k)
      image::putPackHeader(bytes.data() + uint64_t{k} * PackSize,
                           (first + uint64_t{k} * ClockRate) % ClockWrap, 25200);
    for (const ByteRange& hole : holes)
      std::fill(bytes.begin() + hole.first, bytes.begin() + hole.last + 1, 0);
    std::string path = folder() + "/copy.vro";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }
};

TEST_F(HoleTimesTest, EachHoleIsTimedByThePacksAroundIt) {
  std::vector<ByteRange> holes = {
      {10 * PackSize, 13 * PackSize - 1},          // packs 10 to 12 gone
      {20 * PackSize + 100, 20 * PackSize + 600},  // inside pack 20, after its header
      {3600 * PackSize + 5, 3600 * PackSize + 7},  // an hour in, within a header
  };
  std::string path = writeCopy(ClockRate * 7, 3700, holes);
  EXPECT_EQ(holeTimes(path.c_str(), holes),
            (std::vector<std::string>{"00:00:09 to 00:00:13", "00:00:20 to 00:00:21",
                                      "00:59:59 to 01:00:01"}));
}

TEST_F(HoleTimesTest, TheClockCountsOnAcrossItsWrap) {
  std::vector<ByteRange> holes = {{5 * PackSize, 6 * PackSize - 1}};
  std::string path = writeCopy(ClockWrap - 2 * ClockRate, 10, holes);
  EXPECT_EQ(holeTimes(path.c_str(), holes), std::vector<std::string>{"00:00:04 to 00:00:06"});
}

TEST_F(HoleTimesTest, NoTimeWithoutAPackOnEachSide) {
  std::vector<ByteRange> holes = {{0, 2 * PackSize - 1}, {8 * PackSize, 10 * PackSize - 1}};
  // The copy's first packs are its hole: its start is the first pack there is; nothing
  // follows the last hole.
  std::string path = writeCopy(0, 10, holes);
  EXPECT_EQ(holeTimes(path.c_str(), holes), (std::vector<std::string>{"", ""}));
  // A file that is no program stream.
  std::string other = folder() + "/other.bin";
  std::ofstream(other) << std::string(100000, 'x');
  EXPECT_EQ(holeTimes(other.c_str(), {{10, 20}}), std::vector<std::string>{""});
}

}  // namespace
