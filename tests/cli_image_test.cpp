// ravelin image end to end, on a disk served by faulty_disk through FUSE with bad
// sectors, a bad stretch and a slow stretch, whose reads are logged in their order; and
// against the real GNU ddrescue and ddrescuelog.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/command.h"
#include "tests/support/drives.h"
#include "tests/support/faulty_mount.h"
#include "tests/support/image_builder.h"

namespace {

constexpr uint64_t Cluster = 524288;
constexpr uint64_t Sector = 512;

std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

// The lines of a map that are not comments: the status line and the blocks.
std::string mapLines(const std::string& path) {
  std::string text = readTextFile(path);
  std::string lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line[0] != '#') lines += line + "\n";
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

struct Block {
  uint64_t pos;
  uint64_t size;
  char status;
};

std::vector<Block> mapBlocks(const std::string& path) {
  std::vector<Block> blocks;
  std::string lines = mapLines(path);
  size_t first = lines.find('\n');
  std::istringstream in(lines.substr(first + 1));
  std::string pos, size, status;
  while (in >> pos >> size >> status)
    blocks.push_back({std::stoull(pos, nullptr, 0), std::stoull(size, nullptr, 0), status[0]});
  return blocks;
}

bool haveDdrescue() {
  return runCommand("sh -c 'command -v ddrescue && command -v ddrescuelog'").status == 0;
}

class CliImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/dev/fuse", R_OK | W_OK) != 0)
      GTEST_SKIP() << "/dev/fuse is not available: no FUSE mount can be made here";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = makeTestFolder(std::string("cli-image.") + info->name());
    source_ = folder_ + "/recorder.img";
    build();
  }

  // MEDIA / VIDEO / { Film.avi (24 clusters), Clip.avi (3) }, the rest of FS1 free.
  void build() {
    image::Geometry geometry;
    geometry.fat1Sectors = 1;
    image::DiskImage disk(image::Series::Other, geometry);
    int media = disk.addFolder(image::DiskImage::Root, "MEDIA");
    int video = disk.addFolder(media, "VIDEO");
    uint32_t film = disk.addFile(video, "Film", "avi", 24 * Cluster - 3000, {}, 21);
    uint32_t clip = disk.addFile(video, "Clip", "avi", 3 * Cluster, {}, 22);
    film_ = {uint64_t{disk.fs1ClusterSector(film)} * Sector, 24 * Cluster};
    clip_ = {uint64_t{disk.fs1ClusterSector(clip)} * Sector, 3 * Cluster};
    fs1Data_ = uint64_t{disk.fs1DataStart()} * Sector;
    fs1End_ = fs1Data_ + uint64_t{disk.fs1ClusterCount() - 1} * Cluster;
    fs2Root_ = uint64_t{disk.fs2ClusterSector(1)} * Sector;
    for (int d = 0; d < disk.directoryCount(); ++d)
      directories_.push_back(uint64_t{disk.fs1ClusterSector(disk.clusterOf(d))} * Sector);
    ASSERT_EQ(disk.save(source_), 0);
    size_ = std::filesystem::file_size(source_);
  }

  CommandResult ravelin(const std::string& disk, const std::string& arguments) const {
    return runCommand(std::string(RAVELIN_BINARY) + " --config " + folder_ + "/ravelin.conf" +
                      " --disk '" + disk + "' " + arguments);
  }

  // The area a byte of the disk belongs to: 1 what the scan needs, 2 the files, 3 the
  // free clusters, 4 the rest.
  int areaOf(uint64_t offset) const {
    if (offset < fs1Data_) return 1;
    for (uint64_t directory : directories_)
      if (offset >= directory && offset < directory + Cluster) return 1;
    for (const Span& file : {film_, clip_})
      if (offset >= file.pos && offset < file.pos + file.size) return 2;
    if (offset < fs1End_) return 3;
    return offset >= fs2Root_ && offset < fs2Root_ + 4096 ? 1 : 4;
  }

  struct Span {
    uint64_t pos;
    uint64_t size;
  };

  std::string folder_, source_;
  uint64_t size_ = 0;
  Span film_{}, clip_{};
  uint64_t fs1Data_ = 0, fs1End_ = 0, fs2Root_ = 0;
  std::vector<uint64_t> directories_;
};

TEST_F(CliImageTest, ReadsInTheOrderOfValueEachSectorOnceAndMapsTheBadOnesExactly) {
  // A bad sector and a bad stretch of 40 KiB in the film, a bad sector in a free cluster,
  // and the clip's second cluster slow.
  std::vector<ByteSpanInclusive> bad = {
      {film_.pos + 3 * Cluster + 7 * Sector + 10, film_.pos + 3 * Cluster + 7 * Sector + 10},
      {film_.pos + 9 * Cluster + 1000, film_.pos + 9 * Cluster + 1000 + 40 * 1024},
      {clip_.pos + 5 * Cluster + 100, clip_.pos + 5 * Cluster + 100},
  };
  std::string log = folder_ + "/reads.log";
  FaultyMount mount(FAULTY_DISK_BINARY, source_, folder_ + "/mnt", bad,
                    {{clip_.pos + Cluster, clip_.pos + 2 * Cluster - 1, 60}}, log);
  ASSERT_TRUE(mount.mounted()) << mount.error();
  std::string target = folder_ + "/out.img";
  CommandResult result = ravelin(mount.disk(), "image " + target);
  EXPECT_EQ(result.status, 3) << result.err << result.out;

  // Area 1 before 2, 2 before 3, 3 before 4.
  std::vector<LoggedRead> reads = readLog(log);
  ASSERT_FALSE(reads.empty());
  int area = 1;
  for (const LoggedRead& read : reads) {
    int now = areaOf(read.offset);
    ASSERT_GE(now, area) << "a read at " << read.offset << " of area " << now << " after area "
                         << area;
    area = now;
  }
  EXPECT_EQ(area, 4);

  // A byte is read again only where a read of its large block failed.
  auto nearBad = [&](uint64_t offset) {
    uint64_t window = offset / Cluster;
    return std::any_of(bad.begin(), bad.end(), [&](const ByteSpanInclusive& b) {
      return b.first / Cluster <= window && window <= b.last / Cluster;
    });
  };
  std::set<uint64_t> readSectors;
  for (const LoggedRead& read : reads) {
    for (uint64_t sector = read.offset / Sector; sector * Sector < read.offset + read.size;
         ++sector) {
      bool again = !readSectors.insert(sector).second;
      ASSERT_FALSE(again && !nearBad(sector * Sector)) << "sector " << sector << " read twice";
    }
  }

  // The image holds the disk's bytes where the map says finished; exactly the sectors
  // that fail are bad sectors, and nothing else is left.
  std::vector<uint8_t> disk = readBytes(source_);
  std::vector<uint8_t> copy = readBytes(target);
  ASSERT_EQ(copy.size(), disk.size());
  std::string want(size_ / Sector, '+');
  for (const ByteSpanInclusive& b : bad)
    for (uint64_t sector = b.first / Sector; sector <= b.last / Sector; ++sector)
      want[sector] = '-';
  std::string got;
  for (const Block& block : mapBlocks(target + ".map")) {
    ASSERT_EQ(block.pos, got.size() * Sector);
    got.append(block.size / Sector, block.status);
    if (block.status == '+') {
      ASSERT_TRUE(std::equal(disk.begin() + block.pos, disk.begin() + block.pos + block.size,
                             copy.begin() + block.pos))
          << "block at " << block.pos;
    }
  }
  EXPECT_EQ(got, want);
  uint64_t filmBad = std::count(want.begin() + film_.pos / Sector,
                                want.begin() + (film_.pos + film_.size) / Sector, '-');
  EXPECT_NE(result.out.find("Recordings with sectors that are not in the image:\n"
                            "  VIDEO/Film.avi: " +
                            std::to_string(filmBad * Sector) + " bytes\n"),
            std::string::npos)
      << result.out;

  if (!haveDdrescue()) return;
  // ddrescuelog reads the map and lists the same bad sectors.
  CommandResult listed = runCommand("ddrescuelog -l- '" + target + ".map'");
  EXPECT_EQ(listed.status, 0) << listed.err;
  std::string sectors;
  for (uint64_t i = 0; i < want.size(); ++i)
    if (want[i] == '-') sectors += std::to_string(i) + "\n";
  EXPECT_EQ(listed.out, sectors);
  EXPECT_EQ(runCommand("ddrescuelog -t '" + target + ".map'").status, 0);
}

TEST_F(CliImageTest, InterruptedAtManyPointsAndResumedEndsAsOneRun) {
  std::vector<ByteSpanInclusive> bad = {
      {film_.pos + 5 * Cluster + 3000, film_.pos + 5 * Cluster + 9000}};
  // Slow reads all over FS1, so that the run lasts long enough to be stopped anywhere.
  std::vector<SlowSpan> slow = {{fs1Data_, fs1End_, 2}};
  FaultyMount mount(FAULTY_DISK_BINARY, source_, folder_ + "/mnt", bad, slow);
  ASSERT_TRUE(mount.mounted()) << mount.error();

  std::string whole = folder_ + "/whole.img";
  CommandResult once = ravelin(mount.disk(), "image " + whole);
  ASSERT_EQ(once.status, 3) << once.err;

  std::string pieces = folder_ + "/pieces.img";
  int stops = 0;
  for (int round = 0; round < 40; ++round) {
    std::string delay = std::to_string(0.15 + 0.1 * (round % 5));
    std::string script = folder_ + "/stop.sh";
    std::ofstream(script) << RAVELIN_BINARY << " --config " << folder_ << "/ravelin.conf --disk '"
                          << mount.disk() << "' image '" << pieces << "' & p=$!\nsleep " << delay
                          << "\nkill -TERM $p 2>/dev/null\nwait $p\necho status=$?\n";
    CommandResult result = runCommand("sh '" + script + "'");
    std::string status = result.out.substr(result.out.rfind("status=") + 7);
    if (status == "3\n") break;
    // An interrupted run never says it is done. Stopped before its imaging began (a slow
    // start under a sanitizer), it ends as SIGTERM ends a program: 128 + 15.
    ASSERT_TRUE(status == "1\n" || status == "143\n") << result.out << result.err;
    ++stops;
    // Whatever the moment, the map is true of the image.
    std::vector<uint8_t> disk = readBytes(source_);
    std::vector<uint8_t> copy = readBytes(pieces);
    for (const Block& block : mapBlocks(pieces + ".map")) {
      if (block.status != '+') continue;
      ASSERT_GE(copy.size(), block.pos + block.size);
      ASSERT_TRUE(std::equal(disk.begin() + block.pos, disk.begin() + block.pos + block.size,
                             copy.begin() + block.pos));
    }
  }
  EXPECT_GE(stops, 3);
  EXPECT_EQ(mapLines(pieces + ".map"), mapLines(whole + ".map"));
  EXPECT_TRUE(readBytes(pieces) == readBytes(whole));
}

TEST_F(CliImageTest, DdrescueContinuesAMapRavelinWroteAndRavelinReadsDdrescuesImage) {
  if (!haveDdrescue()) GTEST_SKIP() << "GNU ddrescue is not installed";
  // Ravelin images what matters; ddrescue does the rest from Ravelin's map.
  std::string target = folder_ + "/part.img";
  CommandResult result =
      runCommand(std::string(RAVELIN_BINARY) + " --config " + folder_ + "/ravelin.conf --disk '" +
                 source_ + "' image --only used '" + target + "'");
  ASSERT_EQ(result.status, 0) << result.err;
  CommandResult rest =
      runCommand("ddrescue -q '" + source_ + "' '" + target + "' '" + target + ".map'");
  EXPECT_EQ(rest.status, 0) << rest.err;
  EXPECT_EQ(runCommand("ddrescuelog -D '" + target + ".map'").status, 0);
  EXPECT_TRUE(readBytes(target) == readBytes(source_));

  // ddrescue's image of the disk with a sector of the film and one of a free cluster
  // that the disk could not give (ddrescue's test mode makes them fail).
  uint64_t filmBad = film_.pos + 2 * Cluster + 4 * Sector;
  uint64_t freeBad = clip_.pos + 6 * Cluster;
  std::string test = folder_ + "/faults.map";
  {
    std::ofstream out(test);
    out << "0 + 1\n"
        << "0 " << filmBad << " +\n"
        << filmBad << " 512 -\n"
        << filmBad + 512 << " " << freeBad - filmBad - 512 << " +\n"
        << freeBad << " 512 -\n"
        << freeBad + 512 << " " << size_ - freeBad - 512 << " +\n";
  }
  std::string dd = folder_ + "/dd.img";
  rest = runCommand("ddrescue -q -H '" + test + "' '" + source_ + "' '" + dd + "' '" + folder_ +
                    "/dd.map'");
  ASSERT_EQ(rest.status, 0) << rest.err;

  // The map beside it (dd.map, the image's base name) is found: the film cannot be
  // copied, a rescue copy reports the sector, the recovery counts the cluster.
  std::string pc = folder_ + "/pc";
  for (const char* sub : {"", "/plain", "/named"})
    std::filesystem::create_directories(pc + sub);
  result = ravelin(dd, "copy --to " + pc + " VIDEO/Film.avi");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("Error at reading of cluster."), std::string::npos) << result.err;
  EXPECT_FALSE(std::filesystem::exists(pc + "/Film.avi"));
  result = ravelin(dd, "copy --rescue --to " + pc + " VIDEO/Film.avi");
  EXPECT_EQ(result.status, 3) << result.err;
  uint64_t hole = 2 * Cluster + 4 * Sector;
  EXPECT_EQ(readTextFile(pc + "/Film.avi.bad"),
            std::to_string(hole) + "-" + std::to_string(hole + 511) + "\n");
  result = ravelin(dd, "recover --rescan");
  EXPECT_EQ(result.status, 3) << result.err;
  EXPECT_NE(result.out.find(", 1 could not be read"), std::string::npos) << result.out;

  // Imaged again, what its map lacks stays out of the new image.
  std::string again = folder_ + "/again.img";
  result = ravelin(dd, "image '" + again + "'");
  EXPECT_EQ(result.status, 3) << result.err;
  EXPECT_EQ(runCommand("ddrescuelog -l- '" + again + ".map'").out,
            std::to_string(filmBad / Sector) + "\n" + std::to_string(freeBad / Sector) + "\n");

  // Without its map the same image passes for whole: the map is what tells.
  std::filesystem::rename(folder_ + "/dd.map", folder_ + "/elsewhere.map");
  result = ravelin(dd, "copy --to " + pc + "/plain VIDEO/Film.avi");
  EXPECT_EQ(result.status, 0) << result.err;
  result = runCommand(std::string(RAVELIN_BINARY) + " --config " + folder_ +
                      "/ravelin.conf --disk '" + dd + "' --map '" + folder_ +
                      "/elsewhere.map' copy --to " + pc + "/named VIDEO/Film.avi");
  EXPECT_EQ(result.status, 1) << result.err;
}

TEST_F(CliImageTest, WorkingThroughAnImageReadsEachSectorOnce) {
  std::string log = folder_ + "/reads.log";
  FaultyMount mount(FAULTY_DISK_BINARY, source_, folder_ + "/mnt", {}, {}, log);
  ASSERT_TRUE(mount.mounted()) << mount.error();
  std::string image = folder_ + "/kept.img";
  std::string pc = folder_ + "/pc";
  CommandResult result =
      ravelin(mount.disk(), "--through '" + image + "' copy --to " + pc + " VIDEO/Film.avi");
  ASSERT_EQ(result.status, 0) << result.err;
  result = ravelin(mount.disk(), "--through '" + image + "' image '" + image + "'");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(readBytes(image) == readBytes(source_));

  // Each run finds the disk by its boot sectors; every other sector is read once.
  std::set<uint64_t> discovery;
  std::set<uint64_t> seen;
  bool secondRun = false;
  for (const LoggedRead& read : readLog(log)) {
    if (read.offset == 0) secondRun = !seen.empty();
    for (uint64_t sector = read.offset / Sector; sector * Sector < read.offset + read.size;
         ++sector) {
      if (seen.insert(sector).second) continue;
      EXPECT_TRUE(secondRun && sector * Sector < fs1Data_) << "sector " << sector << " read twice";
      discovery.insert(sector);
    }
  }
  EXPECT_LE(discovery.size(), 8u);
  // The copy's clusters came from the disk once: all of them are in the image's map.
  EXPECT_EQ(
      mapLines(image + ".map"), "0x00000000     +               1\n0x00000000  0x" + [&] {
        char text[32];
        snprintf(text, sizeof text, "%08llX", static_cast<unsigned long long>(size_));
        return std::string(text);
      }() + "  +\n");
}

}  // namespace
