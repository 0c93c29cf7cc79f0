// ravelin copy on a disk whose read of one cluster stalls for seconds, served through
// FUSE by faulty_disk: while the read stalls, the progress line on the terminal goes on
// (its elapsed time counts), and Ctrl-C stops the copy then, not once the read has
// ended; nothing is left of the file. (The process itself ends only with the read: the
// kernel lets no thread go that waits for a read of the mount.)
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/command.h"
#include "tests/support/drives.h"
#include "tests/support/faulty_mount.h"
#include "tests/support/image_builder.h"

namespace {

constexpr uint64_t Cluster = 524288;
constexpr uint64_t Sector = 512;
// The stall; Ctrl-C comes after 4 seconds.
constexpr unsigned StallMs = 9000;

class CliStalledReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/dev/fuse", R_OK | W_OK) != 0) {
      GTEST_SKIP() << "/dev/fuse is not available: no FUSE mount can be made here";
    }
    folder_ = makeTestFolder("cli-stalled-read");
    image_ = folder_ + "/recorder.img";
    image::Geometry geometry;
    geometry.fat1Sectors = 2;
    image::DiskImage disk(image::Series::Other, geometry);
    int video = disk.addFolder(disk.addFolder(image::DiskImage::Root, "MEDIA"), "VIDEO");
    filmStart_ =
        uint64_t{disk.fs1ClusterSector(disk.addFile(video, "Film", "avi", 6 * Cluster))} * Sector;
    ASSERT_EQ(disk.save(image_), 0);
  }

  std::string folder_, image_;
  uint64_t filmStart_ = 0;
};

TEST_F(CliStalledReadTest, ProgressLineGoesOnAndCtrlCStopsTheCopyDuringTheStall) {
  // The film's third cluster takes nine seconds to read.
  FaultyMount mount(FAULTY_DISK_BINARY, image_, folder_ + "/mnt", {},
                    {{filmStart_ + 2 * Cluster, filmStart_ + 3 * Cluster - 1, StallMs}});
  ASSERT_TRUE(mount.mounted()) << mount.error();
  std::string pc = folder_ + "/pc";
  std::filesystem::create_directories(pc);
  // A terminal for the progress line (script) and Ctrl-C (timeout). The shell notes when
  // the copy said it stopped, in milliseconds from the start.
  std::string copy = std::string(RAVELIN_BINARY) + " --config " + folder_ + "/ravelin.conf" +
                     " --disk " + mount.disk() + " copy --to " + pc + " VIDEO/Film.avi";
  std::string out = folder_ + "/out.txt";
  std::string stopped = folder_ + "/stopped.txt";
  CommandResult result =
      runCommand("start=$(date +%s%N); script -qefc 'timeout --preserve-status -s INT 4 " + copy +
                 "' " + out + " >/dev/null & for i in $(seq 400); do grep -q Stopped: " + out +
                 " 2>/dev/null && break; sleep 0.05; done; echo $((($(date +%s%N) - start) / "
                 "1000000)) >" +
                 stopped + "; wait $!");
  std::string stoppedText = readTextFile(stopped);
  ASSERT_FALSE(stoppedText.empty()) << result.err;
  long stoppedMs = std::stol(stoppedText);
  EXPECT_LT(stoppedMs, long{StallMs});
  result.out = readTextFile(out);
  EXPECT_NE(result.status, 0);
  // The line was drawn afresh while the third cluster stalled: its time went on from one
  // second to the next with the percent of two clusters.
  EXPECT_NE(result.out.find("33.3%  00:00:02"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("33.3%  00:00:03"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Stopped: 0 files copied"), std::string::npos) << result.out;
  EXPECT_FALSE(std::filesystem::exists(pc + "/Film.avi"));
  EXPECT_TRUE(std::filesystem::is_empty(pc));
}

}  // namespace
