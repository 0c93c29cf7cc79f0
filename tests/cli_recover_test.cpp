// ravelin recover end to end on the recovery disk, its two recordings real MPEG-2 program
// streams made by ffmpeg with clocks that overlap: the list and its names, the copies
// byte for byte, decoded by ffmpeg without an error and as long as the streams, chosen
// ids, the manifest, existing files, usage errors, a kill during the copy, the saved
// search, unreadable clusters and a disk that stops; ffmpeg's own stream followed
// cluster by cluster; and the pack writer of the test disks, checked by ffprobe and
// ffmpeg.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "copy/target_file.h"
#include "recover/candidates.h"
#include "recover/clock_chains.h"
#include "recover/run_content.h"
#include "tests/support/command.h"
#include "tests/support/drives.h"
#include "tests/support/image_recovery.h"
#include "tests/support/image_streams.h"

namespace {

namespace fs = std::filesystem;

// Runs the built command as a separate process on a disk image and compares what it lists and
// writes with the bytes that went into that image. The suite setup has ffmpeg make two streams,
// builds the image from them and keeps streams and layout in static members, which the tests only
// read. Each test gets a target path of its own, so their output never mixes. The kill test builds
// a second, larger image, and the pack writer test needs no image at all.
std::vector<uint8_t> readBytes(const std::string& path) {
  // A file that cannot be opened gives an empty vector, so a missing copy shows up as a failed
  // comparison.
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

// The temporary stream closes at the end of the statement, so the whole file is on disk before
// ffprobe is started on it.
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// A DVD program stream of seconds of a synthetic picture (a source of lavfi and its
// options) and a tone of its own, made by ffmpeg: two recordings hold different sound, as
// two broadcasts do. The audio is the target's AC-3, or what audio gives (as "-acodec mp2
// -b:a 224k").
std::vector<uint8_t> ffmpegStream(const std::string& folder, const std::string& source, int seconds,
                                  int hertz = 440, const std::string& audio = "") {
  size_t options = source.find('=');
  std::string path = folder + "/" + source.substr(0, options) + ".mpg";
  CommandResult made = runCommand(
      "ffmpeg -v error -y -f lavfi -i " + source + (options == std::string::npos ? "=" : ":") +
      "size=720x576:rate=25 -f lavfi -i sine=frequency=" + std::to_string(hertz) + " -t " +
      std::to_string(seconds) + " -target pal-dvd -b:v 8000k -minrate 8000k -maxrate 8000k " +
      audio + " " + path);
  EXPECT_EQ(made.status, 0) << made.err;
  return readBytes(path);
}

// Asks ffprobe for the bare number of seconds. Output that is not a number becomes 0.
double duration(const std::string& path) {
  CommandResult probe = runCommand(
      "ffprobe -v error -show_entries format=duration -of default=noprint_wrappers=1:nokey=1 '" +
      path + "'");
  EXPECT_EQ(probe.status, 0) << probe.err;
  return atof(probe.out.c_str());
}

class CliRecoverTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gFolder = makeTestFolder("cli-recover");
    gStreams = image::packStreams();
    gStreams.contiguous = ffmpegStream(gFolder, "testsrc2", 6);
    gStreams.fragmented = ffmpegStream(gFolder, "cellauto=seed=7", 4, 660);
    image::recoveryImage(gStreams, &gLayout).save(gFolder + "/recorder.img");
  }

  // Removes what an earlier run left but does not create the folder, so a test that needs it
  // beforehand makes it itself.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    target_ = gFolder + "/" + info->name();
    fs::remove_all(target_);
  }

  // The arguments reach the shell as they are, so callers quote paths and several words stay
  // several arguments.
  static CommandResult ravelin(const std::string& arguments) {
    return runCommand(std::string(RAVELIN_BINARY) + " --config " + gFolder +
                      "/ravelin.conf --disk " + gFolder + "/recorder.img " + arguments);
  }

  static std::string quoted(const std::string& text) { return "'" + text + "'"; }

  static inline std::string gFolder;
  static inline image::RecoveryStreams gStreams;
  static inline image::RecoveryLayout gLayout;
  std::string target_;
};

TEST_F(CliRecoverTest, ListNamesTheRecordingsFromTheirRecords) {
  CommandResult table = ravelin("recover");
  ASSERT_EQ(table.status, 0) << table.err;
  for (const char* name :
       {"0803152015 Film night.vro", "BBBB00000000000000.vro", "CCCC00000000000000.vro", "lost-"}) {
    EXPECT_NE(table.out.find(name), std::string::npos) << name << "\n" << table.out;
  }
  EXPECT_EQ(table.out.rfind("ID  ", 0), 0u) << table.out;

  CommandResult json = ravelin("recover --json");
  ASSERT_EQ(json.status, 0) << json.err;
  nlohmann::json whole = nlohmann::json::parse(json.out);
  const nlohmann::json& search = whole["search"];
  EXPECT_EQ(search["finished"], true);
  EXPECT_EQ(search["unreadableClusters"], 0);
  EXPECT_EQ(search["lostChains"], 1);
  EXPECT_GT(search["candidates"], 0);
  const nlohmann::json& items = whole["items"];
  // By where they start: the two real streams, the stray cluster, the partly reused
  // recording, the lost chain.
  ASSERT_EQ(items.size(), 5u) << json.out;
  EXPECT_EQ(items[0]["id"], std::to_string(gLayout.contiguous[0]));
  EXPECT_EQ(items[0]["name"], "0803152015 Film night.vro");
  EXPECT_EQ(items[0]["kind"], "deleted");
  EXPECT_EQ(items[0]["complete"], true);
  EXPECT_EQ(items[0]["size"], gStreams.contiguous.size());
  EXPECT_EQ(items[0]["recordSize"], gStreams.contiguous.size());
  EXPECT_EQ(items[0]["firstTime"], "0:00:00");
  EXPECT_EQ(items[0]["lastTime"], "0:00:06");
  EXPECT_EQ(items[0]["evidence"], (nlohmann::json{"clusters", "tailFill", "duration", "database"}));
  EXPECT_EQ(items[1]["clusters"], gLayout.fragmented.size());
  EXPECT_EQ(items[1]["evidence"], (nlohmann::json{"clusters", "tailFill"}));
  EXPECT_EQ(items[2]["id"], std::to_string(gLayout.stray));
  EXPECT_EQ(items[2]["recordSize"], nullptr);
  EXPECT_EQ(items[2]["complete"], false);
  EXPECT_EQ(items[3]["complete"], false);
  EXPECT_EQ(items[3]["recordSize"], gStreams.reused.size());
  EXPECT_EQ(items[3]["gaps"]["count"], 1);
  EXPECT_EQ(items[3]["gaps"]["missingClusters"], 2);
  EXPECT_EQ(items[4]["kind"], "lost");
  EXPECT_EQ(items[4]["recordSize"], nullptr);
  EXPECT_EQ(items[4]["time"], nullptr);
  EXPECT_EQ(items[4]["complete"], false);
}

TEST_F(CliRecoverTest, RecoveredRecordingsDecodeWithoutErrorsAndLastAsLong) {
  CommandResult result = ravelin("recover --to " + quoted(target_));
  // The reused recording, the stray cluster and the lost chain are not known whole.
  EXPECT_EQ(result.status, 3) << result.err;
  EXPECT_EQ(result.out.rfind("Done: 5 recordings written", 0), 0u) << result.out;
  EXPECT_NE(result.out.find("3 of them incomplete"), std::string::npos) << result.out;
  std::string film = target_ + "/0803152015 Film night.vro";
  std::string bars = target_ + "/BBBB00000000000000.vro";
  EXPECT_TRUE(readBytes(film) == gStreams.contiguous);
  EXPECT_TRUE(readBytes(bars) == gStreams.fragmented);
  for (const auto& [path, original, seconds] : {std::tuple{film, gFolder + "/testsrc2.mpg", 6.0},
                                                std::tuple{bars, gFolder + "/cellauto.mpg", 4.0}}) {
    CommandResult decoded = runCommand("ffmpeg -v error -i " + quoted(path) + " -f null -");
    EXPECT_EQ(decoded.status, 0) << path;
    EXPECT_EQ(decoded.err, "") << path;
    EXPECT_NEAR(duration(path), seconds, 0.5) << path;
    EXPECT_DOUBLE_EQ(duration(path), duration(original)) << path;
  }
  // Dated by its record, in local time.
  struct tm local = {};
  local.tm_year = gLayout.fragmentedStamp.year - 1900;
  local.tm_mon = gLayout.fragmentedStamp.month - 1;
  local.tm_mday = gLayout.fragmentedStamp.day;
  local.tm_hour = gLayout.fragmentedStamp.hour;
  local.tm_min = gLayout.fragmentedStamp.minute;
  local.tm_isdst = -1;
  struct stat st;
  ASSERT_EQ(stat(bars.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, mktime(&local));
  EXPECT_FALSE(fs::exists(bars + TemporaryNameMark + "1"));
}

TEST_F(CliRecoverTest, ChosenRecordingsWithAManifestNeverReplaceAFile) {
  fs::create_directories(target_);
  std::ofstream(target_ + "/BBBB00000000000000.vro") << "mine";
  CommandResult result = ravelin(
      "recover --to " + quoted(target_) + " --manifest " + quoted(target_ + "/SHA256SUMS") + " " +
      std::to_string(gLayout.contiguous[0]) + " " + std::to_string(gLayout.fragmented[0]));
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readBytes(target_ + "/BBBB00000000000000.vro"),
            (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
  EXPECT_TRUE(readBytes(target_ + "/BBBB00000000000000.001.vro") == gStreams.fragmented);
  EXPECT_FALSE(fs::exists(target_ + "/CCCC00000000000000.vro"));
  CommandResult check = runCommand("cd " + quoted(target_) + " && sha256sum -c SHA256SUMS");
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_NE(check.out.find("BBBB00000000000000.001.vro: OK"), std::string::npos) << check.out;
}

// In turn: an id beyond the four in the list, --list together with --to, an option recover does
// not have, an id without --to, and id 0, as ids start at 1.
TEST_F(CliRecoverTest, BadUsageEndsWithTwo) {
  for (const char* arguments : {"recover --to x 9", "recover --list --to x", "recover --rescue",
                                "recover 1", "recover --to x 0"}) {
    CommandResult result = ravelin(arguments);
    EXPECT_EQ(result.status, 2) << arguments << result.err;
  }
}

TEST_F(CliRecoverTest, KillDuringTheCopyLeavesNoTemporaryFile) {
  // A long lost recording, so that the copy is still writing when the signal comes.
  image::RecoveryStreams streams = image::packStreams();
  streams.lost = image::packStream(200 * 524288ull, 0, 7);
  std::string disk = target_ + ".img";
  ASSERT_EQ(image::recoveryImage(streams).save(disk), 0);
  std::string err = target_ + ".err";
  fs::create_directories(target_);
  std::string script = std::string(RAVELIN_BINARY) + " --config " + gFolder +
                       "/ravelin.conf --disk " + disk + " recover --to " + target_ +
                       " >/dev/null 2>" + err + " & pid=$!; while ! ls " + target_ +
                       " | grep -q lost && kill -0 $pid 2>/dev/null; " +
                       "do sleep 0.005; done; kill -TERM $pid; wait $pid; echo $?";
  CommandResult result = runCommand("sh -c " + quoted(script));
  ASSERT_FALSE(result.out.empty());
  int status = std::stoi(result.out);
  for (const auto& entry : fs::directory_iterator(target_)) {
    std::string name = entry.path().filename().string();
    EXPECT_EQ(name.find(TemporaryNameMark), std::string::npos) << name;
  }
  if (status != 0 && status != 3) {
    EXPECT_EQ(status, 1);
  }
  fs::remove(disk);
}

// A search that went to its end is saved beside the configuration and used again; once
// a cluster of it holds other data (FAT 1 and the records as before), it is searched
// again and the reason told; an id whose recording the new search finds other than the
// saved list had it is refused, with --rescan too.
TEST_F(CliRecoverTest, TheSavedSearchIsUsedAndAnIdThatChangedIsRefused) {
  fs::create_directories(target_);
  std::string disk = target_ + "/disk.img";
  image::RecoveryLayout layout;
  ASSERT_EQ(image::recoveryImage(image::packStreams(), &layout).save(disk), 0);
  auto run = [&](const std::string& arguments) {
    return runCommand(std::string(RAVELIN_BINARY) + " --config " + target_ +
                      "/ravelin.conf --disk " + disk + " " + arguments);
  };
  CommandResult first = run("recover");
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.err.find("saved search"), std::string::npos) << first.err;
  CommandResult second = run("recover");
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_NE(second.err.find("the saved search of this disk is used"), std::string::npos)
      << second.err;
  EXPECT_EQ(second.out, first.out);

  // A cluster of the fragmented recording is lost to the disk's own damage, FAT 1
  // unchanged: a new search finds it shorter under the same id.
  auto zero = [&](uint32_t cluster) {
    std::fstream image(disk, std::ios::binary | std::ios::in | std::ios::out);
    image::DiskImage shape(image::Series::Other);
    image.seekp(static_cast<std::streamoff>(uint64_t{shape.fs1ClusterSector(cluster)} * 512));
    std::vector<char> zeros(524288, 0);
    image.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
  };
  std::string id = std::to_string(layout.fragmented[0]);
  for (const auto& [cluster, options] :
       {std::pair{layout.fragmented[2], ""}, std::pair{layout.fragmented[1], "--rescan "}}) {
    SCOPED_TRACE(options);
    zero(cluster);
    CommandResult refused =
        run(std::string("recover ") + options + "--to " + quoted(target_ + "/out") + " " + id);
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_NE(refused.err.find("not what the saved list had"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.err.find("saved search of this disk is used"), std::string::npos)
        << refused.err;
    EXPECT_FALSE(fs::exists(target_ + "/out/BBBB00000000000000.vro"));
    if (*options == 0) {
      EXPECT_NE(refused.err.find("lists clusters that hold other data now: searching again"),
                std::string::npos)
          << refused.err;
    }
  }
  // The new search is the saved one now: the id is what it lists.
  CommandResult listed = run("recover --json");
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.err.find("the saved search of this disk is used"), std::string::npos);
  EXPECT_NE(listed.out.find("\"" + id + "\""), std::string::npos);
}

// Another disk of the model, each of its recordings deleted or the disk formatted: FAT 1
// as on the first, the directories too when formatted. Its saved search is not the
// second's: the reason is told, and what is written is the second disk's own.
TEST_F(CliRecoverTest, AnotherDiskOfTheModelIsNotAnsweredFromTheFirstsSearch) {
  constexpr uint64_t Cluster = 524288;
  std::vector<uint8_t> one = image::packStream(3 * Cluster + 20 * 2048, 0, 401);
  std::vector<uint8_t> two = image::packStream(3 * Cluster + 20 * 2048, 0, 402);
  struct Case {
    const char* what;
    bool records;
    const char* told;
    const char* name;  // of the second disk's recording as written
    int status;
  } const cases[] = {
      {"formatted", false, "lists clusters that hold other data now", "cluster-", 3},
      {"everything deleted", true, "before its directories changed", "BBBB", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string folder = target_ + "/" + (c.records ? "deleted" : "formatted");
    fs::create_directories(folder);
    std::vector<std::string> disks;
    for (int d = 0; d < 2; ++d) {
      image::DiskImage disk(image::Series::Other);
      disk.addFolder(image::DiskImage::Root, "MEDIA");
      image::RecorderScene scene(disk);
      scene.freeStream(d == 0 ? one : two);
      if (c.records) {
        scene.deletedRecord(d == 0 ? "0000AAAA" : "0000BBBB", "str", one.size(),
                            image::Stamp{2010, 1, static_cast<uint8_t>(1 + d), 20, 0, 0});
      }
      disks.push_back(folder + "/disk" + std::to_string(d) + ".img");
      ASSERT_EQ(disk.save(disks.back()), 0);
    }
    auto recover = [&](int d) {
      std::string out = folder + "/out" + std::to_string(d);
      return runCommand(std::string(RAVELIN_BINARY) + " --config " + folder +
                        "/ravelin.conf --disk " + disks[d] + " recover --to " + quoted(out));
    };
    CommandResult first = recover(0);
    EXPECT_EQ(first.status, c.status) << first.err;
    CommandResult second = recover(1);
    EXPECT_EQ(second.status, c.status) << second.err;
    EXPECT_NE(second.err.find(c.told), std::string::npos) << second.err;
    EXPECT_EQ(second.err.find("is used"), std::string::npos) << second.err;
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(folder + "/out1"))
      written.push_back(entry.path().string());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_NE(written[0].find(c.name), std::string::npos) << written[0];
    EXPECT_TRUE(readBytes(written[0]) == two);
  }
}

// The image served by faulty_disk through FUSE, with EIO for byte ranges, for the life
// of the object.
class FaultyImage {
 public:
  FaultyImage(const std::string& image, const std::string& folder,
              const std::vector<std::pair<uint64_t, uint64_t>>& failing)
      : folder_(folder) {
    fs::create_directories(folder);
    std::string command = std::string(FAULTY_DISK_BINARY) + " '" + image + "' '" + folder + "'";
    for (const auto& [first, last] : failing)
      command += " --eio " + std::to_string(first) + "-" + std::to_string(last);
    mounted_ = runCommand(command).status == 0;
  }
  ~FaultyImage() {
    if (mounted_) runCommand("fusermount3 -u '" + folder_ + "'");
  }
  bool mounted() const { return mounted_; }
  std::string disk() const { return folder_ + "/disk.img"; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

// Clusters that cannot be read are counted and told, and the list ends with 3; a disk
// that stops answering ends the search with 1, and never with "nothing found".
TEST_F(CliRecoverTest, UnreadableClustersAndADiskThatStopsAreTold) {
  if (access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "/dev/fuse is not available";
  fs::create_directories(target_);
  std::string plain = target_ + "/disk.img";
  image::RecoveryLayout layout;
  image::DiskImage made = image::recoveryImage(image::packStreams(), &layout);
  ASSERT_EQ(made.save(plain), 0);
  uint64_t stray = uint64_t{made.fs1ClusterSector(layout.stray)} * 512;
  uint64_t end = fs::file_size(plain);
  struct Case {
    const char* what;
    std::vector<std::pair<uint64_t, uint64_t>> failing;
    int status;
    const char* told;
  } const cases[] = {
      {"one cluster", {{stray, stray + 511}}, 3, "1 clusters could not be read"},
      {"the disk from a cluster on",
       {{uint64_t{made.fs1ClusterSector(layout.lost.back() + 2)} * 512, end - 1}},
       1,
       "the disk stopped answering"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaultyImage faulty(plain, target_ + "/mnt", c.failing);
    ASSERT_TRUE(faulty.mounted());
    CommandResult result =
        runCommand(std::string(RAVELIN_BINARY) + " --config " + target_ + "/ravelin.conf --disk " +
                   faulty.disk() + " recover --rescan");
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_NE(result.err.find(c.told), std::string::npos) << result.err;
    EXPECT_EQ(result.out.find("No deleted or lost recordings found"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("could not be read"), std::string::npos) << result.out;
  }
}

// A sector of FAT 1 that cannot be read: its clusters are searched as free space, the
// sector is counted once, told on stderr, in the figures and in --json, saved with the
// search, and the list and the copy end with 3, from the saved search too.
TEST_F(CliRecoverTest, AnUnreadableSectorOfFatOneIsCountedToldSavedAndEndsWithThree) {
  if (access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "/dev/fuse is not available";
  fs::create_directories(target_);
  std::string plain = target_ + "/disk.img";
  image::RecoveryLayout layout;
  image::DiskImage made = image::recoveryImage(image::packStreams(), &layout);
  ASSERT_EQ(made.save(plain), 0);
  // The sector of the entries of the fragmented recording's clusters.
  uint64_t sector = made.fat1Start() + layout.fragmented[0] / 128;
  FaultyImage faulty(plain, target_ + "/mnt", {{sector * 512, sector * 512 + 511}});
  ASSERT_TRUE(faulty.mounted());
  auto run = [&](const std::string& arguments) {
    return runCommand(std::string(RAVELIN_BINARY) + " --config " + target_ +
                      "/ravelin.conf --disk " + faulty.disk() + " " + arguments);
  };
  for (const char* saved : {"", "is used"}) {
    SCOPED_TRACE(*saved ? "from the saved search" : "a new search");
    CommandResult json = run("recover --json");
    EXPECT_EQ(json.status, 3) << json.err;
    EXPECT_NE(json.err.find(saved), std::string::npos) << json.err;
    EXPECT_NE(json.err.find("1 sectors of FAT 1 could not be read"), std::string::npos) << json.err;
    nlohmann::json whole = nlohmann::json::parse(json.out);
    EXPECT_EQ(whole["search"]["fatSectorsUnreadable"], 1);
    EXPECT_EQ(whole["search"]["unreadableClusters"], 0);
    CommandResult table = run("recover");
    EXPECT_EQ(table.status, 3) << table.err;
    EXPECT_NE(table.out.find("; 1 sectors of FAT 1 could not be read."), std::string::npos)
        << table.out;
  }
  // The film and the fragmented recording are whole, yet the copy is not all that the
  // disk was read for.
  CommandResult written =
      run("recover --to " + quoted(target_ + "/out") + " " + std::to_string(layout.contiguous[0]) +
          " " + std::to_string(layout.fragmented[0]));
  EXPECT_EQ(written.status, 3) << written.err;
  EXPECT_TRUE(readBytes(target_ + "/out/BBBB00000000000000.vro") ==
              image::packStreams().fragmented);
}

TEST(RealStreamTest, RealStreamsFromFfmpegKeepOneRunPerCluster) {
  // ffmpeg's packs are not one pack's time apart: bursts at the mux rate, steps of a
  // frame between them, half a second at its start.
  std::string folder = makeTestFolder("profile-ffmpeg");
  std::vector<uint8_t> stream = ffmpegStream(folder, "testsrc2", 8);
  constexpr size_t Cluster = 524288;
  ASSERT_GT(stream.size(), 3 * Cluster);
  CandidateList candidates;
  auto clusters = static_cast<uint32_t>(stream.size() / Cluster);
  for (uint32_t k = 0; k < clusters; ++k) {
    Candidate made;
    ASSERT_TRUE(profileCluster(100 + 2 * k, stream.data() + k * Cluster, &made));
    EXPECT_TRUE(made.whole()) << "cluster " << k;
    candidates.add(made);
  }
  // Laid out every other cluster, the stream is one chain without a gap.
  ClockLinks links = linkCandidates(candidates, nullptr);
  EXPECT_FALSE(links.taken[0]);
  for (uint32_t k = 0; k + 1 < clusters; ++k) {
    EXPECT_EQ(links.next[k], k + 1) << "cluster " << k;
    EXPECT_EQ(gapAfter(links, k), nullptr) << "cluster " << k;
  }
}

// Two recordings of one encoder, their clocks from 0, cut at the same clock positions: at
// each recording's own cuts the content never refutes the link, and proves it where the
// AC-3 frame the cut splits can be checked; into the other recording's next cluster it
// never proves one. A stream's end (ffmpeg's last audio frame, its padding) ends its last
// cluster's run with the stream's last pack. With MPEG audio, whose frames carry no CRC,
// nothing is proven, and nothing of a recording's own is refuted.
TEST(RealStreamTest, TheContentOfFfmpegsStreamsTellsTwoRecordingsApart) {
  constexpr size_t Cluster = 524288;
  struct {
    const char* what;
    const char* audio;
    bool ac3;
  } const cases[] = {{"AC-3", "", true}, {"MPEG audio", "-acodec mp2 -b:a 224k", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string folder = makeTestFolder("content-ffmpeg");
    std::vector<uint8_t> a = ffmpegStream(folder, "testsrc2", 6, 440, c.audio);
    std::vector<uint8_t> b = ffmpegStream(folder, "cellauto=seed=7", 6, 660, c.audio);
    auto profile = [](const std::vector<uint8_t>& stream, size_t k) {
      Candidate made;
      EXPECT_TRUE(profileCluster(static_cast<uint32_t>(k), stream.data() + k * Cluster, &made));
      return made;
    };
    size_t clusters = std::min(a.size(), b.size()) / Cluster;
    ASSERT_GE(clusters, 5u);
    uint32_t proven = 0;
    for (size_t k = 0; k + 1 < clusters; ++k) {
      SCOPED_TRACE(k);
      for (const auto* pair : {&a, &b}) {
        const std::vector<uint8_t>& own = *pair;
        const std::vector<uint8_t>& other = pair == &a ? b : a;
        Candidate tail = profile(own, k);
        CutVerdict verdict = cutVerdict(tail.tailCut, profile(own, k + 1).headCut);
        bool checkable = tail.tailCut.audio.kind == CutAudioAc3 && tail.tailCut.audio.offset > 0;
        EXPECT_EQ(verdict, checkable ? CutProven : CutPossible);
        proven += verdict == CutProven;
        EXPECT_NE(cutVerdict(tail.tailCut, profile(other, k + 1).headCut), CutProven);
      }
    }
    if (c.ac3) {
      EXPECT_GT(proven, clusters);
    } else {
      EXPECT_EQ(proven, 0u);
    }
    for (const auto* stream : {&a, &b}) {
      size_t last = stream->size() / Cluster;
      // The last cluster as a disk holds it: zeros after the stream's end.
      std::vector<uint8_t> bytes(Cluster, 0);
      std::copy(stream->begin() + last * Cluster, stream->end(), bytes.begin());
      Candidate end;
      ASSERT_TRUE(profileCluster(9, bytes.data(), &end));
      EXPECT_EQ(uint64_t{end.headPacks} * PackSize, stream->size() - last * Cluster);
    }
  }
}

// Two real recordings written cluster by cluster in turn: each link is told by the
// content, both come back whole, byte for byte, and writing them ends with 0.
TEST(RealStreamTest, RecordingsWrittenClusterByClusterInTurnAreWhole) {
  std::string folder = makeTestFolder("interleaved-ffmpeg");
  std::vector<uint8_t> a = ffmpegStream(folder, "testsrc2", 5, 440);
  std::vector<uint8_t> b = ffmpegStream(folder, "cellauto=seed=7", 4, 660);
  image::DiskImage disk(image::Series::Other);
  disk.addFolder(image::DiskImage::Root, "MEDIA");
  image::RecorderScene scene(disk);
  constexpr uint64_t Cluster = 524288;
  for (size_t k = 0; k * Cluster < std::max(a.size(), b.size()); ++k) {
    for (const auto* stream : {&a, &b}) {
      if (k * Cluster >= stream->size()) continue;
      size_t to = std::min<size_t>(stream->size(), (k + 1) * Cluster);
      scene.freeCluster(
          std::vector<uint8_t>(stream->begin() + static_cast<std::ptrdiff_t>(k * Cluster),
                               stream->begin() + static_cast<std::ptrdiff_t>(to)));
    }
  }
  scene.deletedRecord("0000AAAA", "str", a.size(), image::Stamp{2009, 5, 5, 19, 0, 0});
  scene.deletedRecord("0000BBBB", "str", b.size(), image::Stamp{2009, 6, 6, 20, 0, 0});
  ASSERT_EQ(disk.save(folder + "/disk.img"), 0);
  CommandResult result =
      runCommand(std::string(RAVELIN_BINARY) + " --config " + folder + "/ravelin.conf --disk " +
                 folder + "/disk.img recover --to " + folder + "/out");
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_TRUE(readBytes(folder + "/out/AAAA.vro") == a) << result.out;
  EXPECT_TRUE(readBytes(folder + "/out/BBBB.vro") == b) << result.out;
}

// Uses plain TEST, so it runs without the suite's ffmpeg streams and disk image. ffprobe must
// recognise the format by content, and a full decode must stay silent.
TEST(PackWriterTest, FfprobeReadsItsStreamsAsMpegProgramStreams) {
  std::string path = makeTestFolder("pack-writer") + "/packs.mpg";
  writeBytes(path, image::packStream(3 * 524288ull, 0, 1));
  CommandResult probe = runCommand(
      "ffprobe -v error -show_entries format=format_name -of default=noprint_wrappers=1:nokey=1 " +
      path);
  EXPECT_EQ(probe.status, 0) << probe.err;
  EXPECT_EQ(probe.out, "mpeg\n");
  EXPECT_EQ(probe.err, "");
  CommandResult decoded = runCommand("ffmpeg -v error -i " + path + " -f null -");
  EXPECT_EQ(decoded.status, 0);
  EXPECT_EQ(decoded.err, "");
}

// The recorder's streams of the test disks: ffprobe finds each quality's picture size and
// audio, and ffmpeg's own CRC check of AC-3 finds no frame wrong.
TEST(RecorderStreamTest, FfprobeReadsEveryQualityAndItsAudio) {
  std::string folder = makeTestFolder("recorder-stream");
  for (int quality = 0; quality < image::RecorderFormatCount; ++quality) {
    SCOPED_TRACE(quality);
    const image::StreamFormat& format = image::recorderFormat(quality);
    std::string path = folder + "/q" + std::to_string(quality) + ".mpg";
    writeBytes(path, image::recorderStream(6 * 524288ull, 1234, 9, format, quality % 2 != 0));
    CommandResult probe = runCommand(
        "ffprobe -v error -show_entries stream=codec_name,width,height,sample_rate "
        "-of compact=nokey=1 " +
        path);
    EXPECT_EQ(probe.status, 0) << probe.err;
    std::string video =
        "stream|mpeg2video|" + std::to_string(format.width) + "|" + std::to_string(format.height);
    std::string audio =
        format.audio == image::AudioCodec::Ac3 ? "stream|ac3|48000" : "stream|mp2|48000";
    EXPECT_NE(probe.out.find(video), std::string::npos) << probe.out;
    EXPECT_NE(probe.out.find(audio), std::string::npos) << probe.out;
    if (format.audio == image::AudioCodec::Ac3) {
      // The payload is no sound, so the decoder has words for it; none of them is a CRC's.
      CommandResult checked = runCommand("ffmpeg -v error -err_detect crccheck -i " + path +
                                         " -map 0:a -f null - 2>&1");
      EXPECT_EQ(checked.out.find("CRC"), std::string::npos) << checked.out;
      EXPECT_EQ(checked.out.find("crc"), std::string::npos) << checked.out;
    }
  }
}

}  // namespace
