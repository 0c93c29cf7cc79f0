// ravelin copy --rescue end to end, on an image whose sectors really fail when read
// through the kernel: faulty_disk serves the image through FUSE and answers EIO for
// chosen byte ranges. The mount is always undone, also when a test fails.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/command.h"
#include "tests/support/drives.h"
#include "tests/support/faulty_mount.h"
#include "tests/support/image_builder.h"

namespace {

// A cluster is 1024 sectors of 512 bytes. The film's ranges below are built from these two, so
// they must match the layout that the image builder writes.
constexpr uint64_t Cluster = 524288;
constexpr uint64_t Sector = 512;

using Range = ByteSpanInclusive;

// Keeps the shell from splitting or expanding a path. The text must hold no single quote itself,
// as that would end the quoting.
std::string shellQuoted(const std::string& text) {
  return "'" + text + "'";
}

// A file that can't be opened gives an empty vector, so a missing copy shows up as a mismatch in
// expectCopy.
std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

struct TestFile {
  const char* name;
  uint64_t size;
  uint64_t seed;
};

// Film takes five clusters, the last holding only 1000 bytes: one full sector and 488 bytes of the
// next. Clip takes two. The sizes add up to 2098152 + 700000 = 2798152, the byte count expected in
// the summary line.
const TestFile Film{"Film", 4 * Cluster + 1000, 11};
const TestFile Clip{"Clip", 700000, 12};

class CliRescueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip returns from SetUp, and gtest then doesn't run the test's body, so no test tries to
    // mount without the device.
    if (access("/dev/fuse", R_OK | W_OK) != 0) {
      GTEST_SKIP() << "/dev/fuse is not available: no FUSE mount can be made here";
    }
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = makeTestFolder(std::string("cli-rescue.") + info->name());
    image_ = folder_ + "/recorder.img";
    target_ = folder_ + "/pc";
  }

  // MEDIA / VIDEO / { Film.avi, Clip.avi, More.avi (of more clusters, when asked) }.
  void build(uint64_t moreClusters = 0) {
    image::Geometry geometry;
    // With 4-byte entries, two sectors of table have room for 256 clusters: enough for the 40 of
    // More.avi beside the film, the clip and the folders, while the image stays small.
    geometry.fat1Sectors = 2;
    image::DiskImage disk(image::Series::Other, geometry);
    int media = disk.addFolder(image::DiskImage::Root, "MEDIA");
    int video = disk.addFolder(media, "VIDEO");
    // Byte offset of the film's first cluster in the image. The sector is widened to 64 bits
    // before the multiplication, which could overflow 32 bits. The tests add whole clusters to
    // this offset, so they rely on the file's clusters lying one after another.
    filmStart_ = uint64_t{disk.fs1ClusterSector(
                     disk.addFile(video, Film.name, "avi", Film.size, {}, Film.seed))} *
                 Sector;
    disk.addFile(video, Clip.name, "avi", Clip.size, {}, Clip.seed);
    if (moreClusters > 0) {
      moreStart_ = uint64_t{disk.fs1ClusterSector(
                       disk.addFile(video, "More", "avi", moreClusters * Cluster, {}, 13))} *
                   Sector;
    }
    ASSERT_EQ(disk.save(image_), 0);
  }

  // The options file lies in the test's own folder, so no saved options from elsewhere play in.
  // The arguments are passed unquoted for the shell to split.
  CommandResult ravelin(const std::string& disk, const std::string& arguments) const {
    return runCommand(std::string(RAVELIN_BINARY) + " --config " + folder_ + "/ravelin.conf" +
                      " --disk " + shellQuoted(disk) + " " + arguments);
  }

  // The file holds the pattern of its seed, with zeros in the holes.
  static void expectCopy(const std::string& path, const TestFile& file,
                         const std::vector<Range>& holes) {
    SCOPED_TRACE(path);
    std::vector<uint8_t> want(file.size);
    image::fillPattern(file.seed, 0, want.data(), want.size());
    // Both ends of a range belong to the hole, hence the + 1 for the end iterator.
    for (const Range& hole : holes)
      std::fill(want.begin() + static_cast<long>(hole.first),
                want.begin() + static_cast<long>(hole.last) + 1, 0);
    // Comparing whole vectors checks the length too. EXPECT_TRUE keeps a mismatch from printing
    // megabytes of bytes.
    EXPECT_TRUE(readBytes(path) == want);
  }

  std::string folder_, image_, target_;
  uint64_t filmStart_ = 0;
  // Stays 0 unless build() was asked for more clusters.
  uint64_t moreStart_ = 0;
};

TEST_F(CliRescueTest, UnreadableSectorsBecomeHolesThatAreReportedExactly) {
  build();
  // In the film: one sector of its second cluster, its whole fourth cluster and the
  // sector that holds its last bytes; and bytes past its end in its last cluster.
  std::vector<Range> failing = {
      {filmStart_ + Cluster + 5 * Sector + 100, filmStart_ + Cluster + 5 * Sector + 100},
      {filmStart_ + 3 * Cluster, filmStart_ + 4 * Cluster - 1},
      {filmStart_ + 4 * Cluster + 600, filmStart_ + 4 * Cluster + 700},
      {filmStart_ + 4 * Cluster + 2000, filmStart_ + 4 * Cluster + 2100},
  };
  // The failing ranges are offsets in the image, these are offsets in the film, widened to whole
  // sectors and cut at the film's end. One bad byte at 2560 + 100 in the second cluster costs the
  // sector 526848-527359. Bytes 600 to 700 of the last cluster cost its second sector, but only up
  // to byte 999, so 488 bytes. The range from 2000 on lies past the end and gives no hole.
  std::vector<Range> holes = {
      {Cluster + 5 * Sector, Cluster + 6 * Sector - 1},
      {3 * Cluster, 4 * Cluster - 1},
      {4 * Cluster + Sector, 4 * Cluster + 999},
  };
  FaultyMount mount(FAULTY_DISK_BINARY, image_, folder_ + "/mnt", failing);
  ASSERT_TRUE(mount.mounted()) << mount.error();

  CommandResult result = ravelin(mount.disk(), "copy --rescue --to " + target_ + " VIDEO");
  // 3 tells a copy that finished with damage from a whole one (0) and from one that was stopped by
  // an error (1).
  EXPECT_EQ(result.status, 3) << result.err;
  std::string film = target_ + "/VIDEO/Film.avi";
  expectCopy(film, Film, holes);
  expectCopy(target_ + "/VIDEO/Clip.avi", Clip, {});
  EXPECT_FALSE(std::filesystem::exists(target_ + "/VIDEO/Clip.avi.bad"));
  std::string lines;
  for (const Range& hole : holes)
    lines += std::to_string(hole.first) + "-" + std::to_string(hole.last) + "\n";
  // One line for each hole, first and last byte inclusive, in file order: the first is
  // 526848-527359.
  EXPECT_EQ(readTextFile(film + ".bad"), lines);
  // Adds up to 512 + 524288 + 488 = 525288 bytes.
  uint64_t unreadable = 0;
  for (const Range& hole : holes)
    unreadable += hole.last - hole.first + 1;
  std::string listed = "ravelin: 1 damaged file, the unreadable bytes filled with zeros:\n  " +
                       film + ": " + std::to_string(unreadable) + " bytes unreadable, listed in " +
                       film + ".bad\n";
  for (const Range& hole : holes)
    listed += "    " + std::to_string(hole.first) + "-" + std::to_string(hole.last) + "\n";
  EXPECT_EQ(result.err, listed);
  // The damaged film counts among the files copied, and its zeros count among the bytes.
  EXPECT_EQ(result.out,
            "Done: 2 files copied (2798152 bytes), 0 skipped, 1 damaged, to " + target_ + "\n");

  // Without --rescue the first failed read ends the copy, as ever.
  std::filesystem::remove_all(target_);
  // The target was removed just before, so the checks below see only what this run leaves.
  result = ravelin(mount.disk(), "copy --to " + target_ + " VIDEO");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("Error at reading of cluster."), std::string::npos) << result.err;
  EXPECT_FALSE(std::filesystem::exists(film));
  EXPECT_FALSE(std::filesystem::exists(film + ".bad"));
  expectCopy(target_ + "/VIDEO/Clip.avi", Clip, {});
}

TEST_F(CliRescueTest, UndamagedDiskCopiesWholeWithStatusZero) {
  build();
  // With no failing range the reads still go through the same mount, so only the damage differs
  // from the test above.
  FaultyMount mount(FAULTY_DISK_BINARY, image_, folder_ + "/mnt", {});
  ASSERT_TRUE(mount.mounted()) << mount.error();
  CommandResult result = ravelin(mount.disk(), "copy --rescue --to " + target_ + " VIDEO");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  expectCopy(target_ + "/VIDEO/Film.avi", Film, {});
  expectCopy(target_ + "/VIDEO/Clip.avi", Clip, {});
  EXPECT_FALSE(std::filesystem::exists(target_ + "/VIDEO/Film.avi.bad"));
}

TEST_F(CliRescueTest, DiskThatStopsAnsweringEndsTheCommandWithAClearMessage) {
  // Of the 40 clusters 38 fail in a row, more than the 32 at which the command gives up.
  build(40);
  // Everything from the third cluster of More.avi to its end fails.
  FaultyMount mount(FAULTY_DISK_BINARY, image_, folder_ + "/mnt",
                    {{moreStart_ + 2 * Cluster, moreStart_ + 40 * Cluster - 1}});
  ASSERT_TRUE(mount.mounted()) << mount.error();
  CommandResult result = ravelin(mount.disk(), "copy --rescue --to " + target_ + " VIDEO");
  // Giving up counts as an error, not as a copy with damage, so the status is 1 and not 3.
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("Error at reading of cluster."), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("ravelin: the recorder disk stopped answering: no sector of 32 "
                            "clusters in a row could be read; the copy stopped\n"),
            std::string::npos)
      << result.err;
  // Its first two clusters were readable, yet no partial file may stay behind.
  EXPECT_FALSE(std::filesystem::exists(target_ + "/VIDEO/More.avi"));
  // The files before it are whole.
  expectCopy(target_ + "/VIDEO/Film.avi", Film, {});
  expectCopy(target_ + "/VIDEO/Clip.avi", Clip, {});
  // rfind from position 0 matches only at the start, so the rest of the line is left open.
  EXPECT_EQ(result.out.rfind("Stopped: 2 files copied", 0), 0u) << result.out;
}

}  // namespace
