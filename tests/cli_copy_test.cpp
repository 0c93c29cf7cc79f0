// ravelin copy end to end: single files, folders and several items copied off an image,
// checked by their bytes and time stamps; existing files; Ctrl-C during a copy.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "copy/target_file.h"
#include "tests/support/command.h"
#include "tests/support/drives.h"
#include "tests/support/image_builder.h"
#include "tests/support/mmedb_builder.h"

namespace {

constexpr uint64_t Cluster = 524288;

struct TestFile {
  const char* name;
  uint64_t size;
  uint64_t seed;
  image::Stamp stamp;
};

// MEDIA of the disk { VIDEO { Film.avi, Clip.avi, Old { Tape.avi }, Empty { } } }: the tree
// shows VIDEO below the root.
const TestFile Film{"Film", 3 * Cluster + 1000, 11, {2008, 3, 15, 20, 15, 7}};
const TestFile Clip{"Clip", 700000, 12, {2009, 11, 1, 8, 0, 59}};
const TestFile Tape{"Tape", Cluster, 13, {2007, 6, 30, 23, 59, 0}};

class CliCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = makeTestFolder(std::string("cli-copy.") + info->name());
    recorder_ = folder_ + "/recorder.img";
    config_ = folder_ + "/ravelin.conf";
    target_ = folder_ + "/pc";
    std::filesystem::create_directories(target_);
    image::DiskImage disk;
    int media = disk.addFolder(image::DiskImage::Root, "MEDIA");
    int video = disk.addFolder(media, "VIDEO");
    for (const TestFile* file : {&Film, &Clip})
      disk.addFile(video, file->name, "avi", file->size, file->stamp, file->seed);
    int old = disk.addFolder(video, "Old");
    disk.addFile(old, Tape.name, "avi", Tape.size, Tape.stamp, Tape.seed);
    disk.addFolder(video, "Empty");
    ASSERT_EQ(disk.save(recorder_), 0);
  }

  std::string ravelinLine(const std::string& arguments) const {
    return std::string(RAVELIN_BINARY) + " --config " + config_ + " --disk " + recorder_ + " " +
           arguments;
  }
  CommandResult ravelin(const std::string& arguments) const {
    return runCommand(ravelinLine(arguments));
  }

  // Tree paths of the items, by name, as ravelin list --json gives them.
  std::map<std::string, std::string> paths() const {
    CommandResult result = ravelin("list --json");
    EXPECT_EQ(result.status, 0) << result.err;
    std::map<std::string, std::string> byName;
    for (const auto& item : nlohmann::json::parse(result.out))
      byName[item["name"]] = item["path"];
    return byName;
  }

  static std::string quoted(const std::string& text) { return "'" + text + "'"; }

  // The file holds the file's bytes and carries its time as the last-write time.
  static void expectCopy(const std::string& path, const TestFile& file) {
    SCOPED_TRACE(path);
    // The times first: reading the file may move its last-access time.
    struct tm local = {};
    local.tm_year = file.stamp.year - 1900;
    local.tm_mon = file.stamp.month - 1;
    local.tm_mday = file.stamp.day;
    local.tm_hour = file.stamp.hour;
    local.tm_min = file.stamp.minute;
    local.tm_sec = file.stamp.second;
    local.tm_isdst = -1;
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0) << "missing";
    EXPECT_EQ(st.st_mtime, mktime(&local));
    EXPECT_EQ(st.st_atime, st.st_mtime);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> got((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(got.size(), file.size);
    std::vector<uint8_t> want(file.size);
    image::fillPattern(file.seed, 0, want.data(), want.size());
    EXPECT_TRUE(got == want);
  }

  static void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string readFile(const std::string& path) { return readTextFile(path); }

  std::string folder_, recorder_, config_, target_;
};

TEST_F(CliCopyTest, OneFileIntoAFolderKeepsItsName) {
  CommandResult result = ravelin("copy --to " + target_ + " " + quoted(paths()["Film.avi"]));
  ASSERT_EQ(result.status, 0) << result.err;
  expectCopy(target_ + "/Film.avi", Film);
  EXPECT_EQ(result.out, "Done: 1 file copied (1573864 bytes), 0 skipped, to " + target_ + "\n");
}

TEST_F(CliCopyTest, OneFileToAFullPathTakesThatName) {
  CommandResult result =
      ravelin("copy --to " + target_ + "/renamed.bin " + quoted(paths()["Clip.avi"]));
  ASSERT_EQ(result.status, 0) << result.err;
  expectCopy(target_ + "/renamed.bin", Clip);
  EXPECT_FALSE(std::filesystem::exists(target_ + "/Clip.avi"));
}

TEST_F(CliCopyTest, FolderIsRecreatedWithoutItsEmptySubfolders) {
  CommandResult result = ravelin("copy --to " + target_ + " VIDEO");
  ASSERT_EQ(result.status, 0) << result.err;
  expectCopy(target_ + "/VIDEO/Film.avi", Film);
  expectCopy(target_ + "/VIDEO/Clip.avi", Clip);
  expectCopy(target_ + "/VIDEO/Old/Tape.avi", Tape);
  EXPECT_FALSE(std::filesystem::exists(target_ + "/VIDEO/Empty"));
  EXPECT_EQ(result.out, "Done: 3 files copied (2798152 bytes), 0 skipped, to " + target_ + "\n");
}

TEST_F(CliCopyTest, SeveralItemsAreChosenAndCopiedIntoTheFolder) {
  std::map<std::string, std::string> path = paths();
  std::string folder = target_ + "/chosen";  // made by the command
  CommandResult result = ravelin("copy --to " + folder + " " + quoted(path["Tape.avi"]) + " " +
                                 quoted(path["Clip.avi"]) + " " + quoted(path["Tape.avi"]));
  ASSERT_EQ(result.status, 0) << result.err;
  expectCopy(folder + "/Tape.avi", Tape);
  expectCopy(folder + "/Clip.avi", Clip);
  EXPECT_FALSE(std::filesystem::exists(folder + "/Film.avi"));

  result = ravelin("copy --to " + folder + " VIDEO " + quoted(path["Clip.avi"]));
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("VIDEO is a folder"), std::string::npos);
}

TEST_F(CliCopyTest, UnknownItemIsAUsageError) {
  CommandResult result = ravelin("copy --to " + target_ + " VIDEO/Nothing.avi");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "ravelin: no item VIDEO/Nothing.avi\n");
}

TEST_F(CliCopyTest, ExistingFilesAreSettledByTheFlag) {
  std::string film = target_ + "/VIDEO/Film.avi";
  std::string clip = target_ + "/VIDEO/Clip.avi";
  std::filesystem::create_directories(target_ + "/VIDEO");
  struct Case {
    const char* flag;
    int status;
    bool filmReplaced;
    const char* numbered;  // where the copy went instead, or null
  } const cases[] = {
      {"", 1, false, nullptr},  // ask without a terminal: cancelled
      {"--existing skip", 0, false, nullptr},
      {"--existing rename", 0, false, "/VIDEO/Film.001.avi"},
      {"--existing older", 0, true, nullptr},
      {"--existing overwrite", 0, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    std::filesystem::remove_all(target_ + "/VIDEO");
    std::filesystem::create_directories(target_ + "/VIDEO");
    writeFile(film, "old film");
    // An older file: 2001.
    struct timespec times[2] = {{978307200, 0}, {978307200, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, film.c_str(), times, 0), 0);
    CommandResult result = ravelin(std::string("copy --to ") + target_ + " " + c.flag + " VIDEO");
    EXPECT_EQ(result.status, c.status) << result.err;
    if (c.filmReplaced) {
      expectCopy(film, Film);
    } else {
      EXPECT_EQ(readFile(film), "old film");
    }
    if (c.numbered) expectCopy(target_ + c.numbered, Film);
    // Clip.avi comes first in the tree: it is copied before the question about Film.avi.
    expectCopy(clip, Clip);
    if (c.status != 0) {
      EXPECT_EQ(result.out.rfind("Stopped: 1 file copied", 0), 0u);
    }
  }

  // A single file with a newer copy on the PC is skipped with "older".
  std::filesystem::remove_all(target_ + "/VIDEO");
  writeFile(target_ + "/Clip.avi", "new clip");
  CommandResult result =
      ravelin("copy --to " + target_ + " --existing older " + quoted(paths()["Clip.avi"]));
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readFile(target_ + "/Clip.avi"), "new clip");
  EXPECT_EQ(result.out, "Done: 0 files copied (0 bytes), 1 skipped, to " + target_ + "\n");
}

// Ctrl-C, kill (SIGTERM) and a closed terminal (SIGHUP) each stop a copy as its Abort.
TEST_F(CliCopyTest, InterruptStopsTheCopyAndLeavesNoPartialFile) {
  image::Geometry geometry;
  geometry.fat1Sectors = 8;  // 1024 clusters
  image::DiskImage disk(image::Series::Other, geometry);
  int media = disk.addFolder(image::DiskImage::Root, "MEDIA");
  int video = disk.addFolder(media, "VIDEO");
  const uint64_t size = 1000 * Cluster;
  disk.addFile(video, "Long", "avi", size, {}, 0, image::Content::Sparse);
  disk.addFile(video, "More", "avi", 1000, {}, 5);
  ASSERT_EQ(disk.save(recorder_), 0);
  std::string target = target_ + "/VIDEO/Long.avi";
  std::string temporary = target + TemporaryNameMark + "1";
  std::string err = folder_ + "/err";
  for (const char* signal : {"INT", "TERM", "HUP"}) {
    SCOPED_TRACE(signal);
    std::filesystem::remove_all(target_ + "/VIDEO");
    // The signal as soon as the target is being written under its temporary name.
    std::string script = ravelinLine("copy --to " + target_ + " VIDEO") + " >/dev/null 2>" + err +
                         " & pid=$!; while [ ! -e " + temporary +
                         " ] && kill -0 $pid 2>/dev/null; do sleep 0.005; done; kill -" + signal +
                         " $pid; wait $pid; echo $?";
    CommandResult result = runCommand("sh -c " + quoted(script));
    ASSERT_FALSE(result.out.empty());
    EXPECT_EQ(readFile(err), "");
    int status = std::stoi(result.out);
    if (status == 0) {
      // The copy won the race: it is whole.
      EXPECT_EQ(std::filesystem::file_size(target), size);
    } else {
      EXPECT_EQ(status, 1);
      EXPECT_FALSE(std::filesystem::exists(target));
      EXPECT_FALSE(std::filesystem::exists(temporary));
      EXPECT_FALSE(std::filesystem::exists(target_ + "/VIDEO/More.avi"));
    }
  }
}

// A file whose chain comes back to a cluster it has passed is a failed copy: nothing
// under its name, exit status 1; a rescue copy keeps what came before the repeat and
// reports the rest as unreadable. A copy that told of any fault never ends with 0.
TEST_F(CliCopyTest, LoopingChainIsNeverASuccess) {
  image::DiskImage disk;
  int media = disk.addFolder(image::DiskImage::Root, "MEDIA");
  int video = disk.addFolder(media, "VIDEO");
  const uint64_t claimed = 50000000;
  uint32_t loop = disk.addFile(video, "Loop", "avi", 2 * Cluster, {}, 21);
  disk.setFat1(loop + 1, loop);
  image::putSize(disk.records(video).back(), claimed);
  uint32_t goesOn = disk.addFile(video, "Goes", "avi", 1000, {}, 22);
  disk.setFat1(goesOn, disk.allocateCluster());
  ASSERT_EQ(disk.save(recorder_), 0);
  const std::string copy = target_ + "/Loop.avi";

  CommandResult result = ravelin("copy --to " + target_ + " VIDEO");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("Number of cluster exceeds admissible value."), std::string::npos)
      << result.err;
  // Goes.avi comes first in the tree and is copied before the copy stops.
  EXPECT_EQ(result.out.rfind("Stopped: 1 file copied", 0), 0u) << result.out;
  EXPECT_FALSE(std::filesystem::exists(target_ + "/VIDEO/Loop.avi"));

  result = ravelin("copy --rescue --to " + target_ + " " + quoted(paths()["Loop.avi"]));
  EXPECT_EQ(result.status, 3) << result.err;
  ASSERT_EQ(std::filesystem::file_size(copy), claimed);
  std::ifstream in(copy, std::ios::binary);
  std::vector<uint8_t> got((std::istreambuf_iterator<char>(in)), {});
  std::vector<uint8_t> want(claimed, 0);
  image::fillPattern(21, 0, want.data(), 2 * Cluster);
  EXPECT_TRUE(got == want);
  EXPECT_EQ(readFile(copy + ".bad"), "1048576-49999999\n");

  // A chain that goes on after its file's size: the file is whole and kept, but the
  // copy told of the fault.
  result = ravelin("copy --to " + target_ + " " + quoted(paths()["Goes.avi"]));
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("the attribute of the end is not found"), std::string::npos);
  EXPECT_EQ(result.out.rfind("Done: 1 file copied", 0), 0u) << result.out;
  expectCopy(target_ + "/Goes.avi", {"Goes", 1000, 22, {}});
}

// A recording of two parts whose title holds a separator and a colon.
TEST_F(CliCopyTest, TitleFolderAndItsPartsLandUnderSafeNames) {
  mmedb::Database database;
  mmedb::Recording recording;
  recording.title = "Late/Night: News";
  recording.parts = {{mmedb::partName(database.layout, "0001C3D4"), 2 * Cluster + 100, 1800},
                     {mmedb::partName(database.layout, "0002C3D4"), 700000, 900}};
  database.recordings.push_back(recording);
  image::Geometry geometry;
  geometry.fat1Sectors = 8;
  image::DiskImage disk(image::Series::Other, geometry);
  uint64_t seed = 40;
  std::vector<TestFile> parts;
  for (const mmedb::Part& part : recording.parts) {
    disk.addFile(image::DiskImage::Root, part.name, "str", part.size, {}, seed);
    disk.records(image::DiskImage::Root).back().bytes[120] = 1;  // one of several parts
    parts.push_back({nullptr, part.size, seed++, {}});
  }
  mmedb::addTo(disk, database);
  ASSERT_EQ(disk.save(recorder_), 0);

  CommandResult list = ravelin("list --json");
  ASSERT_EQ(list.status, 0) << list.err;
  std::string titlePath;
  std::string titleName;
  std::vector<nlohmann::json> partItems;
  for (const auto& item : nlohmann::json::parse(list.out)) {
    if (item["kind"] == "title") {
      titlePath = item["path"];
      titleName = item["name"];
    } else if (item["depth"] == 3) {
      partItems.push_back(item);
    }
  }
  ASSERT_NE(titleName.find("Late/Night: News"), std::string::npos) << list.out;
  ASSERT_EQ(partItems.size(), 2u) << list.out;
  auto safe = [](std::string name) {
    for (char& c : name) {
      if (c == '/' || c == ':') c = '_';
    }
    return name;
  };
  auto check = [&](const std::string& folder) {
    for (size_t i = 0; i < 2; ++i) {
      TestFile expected = parts[i];
      std::string time = partItems[i]["time"];  // what the copy is stamped with
      expected.stamp = {static_cast<uint16_t>(std::stoi(time.substr(0, 4))),
                        static_cast<uint8_t>(std::stoi(time.substr(5, 2))),
                        static_cast<uint8_t>(std::stoi(time.substr(8, 2))),
                        static_cast<uint8_t>(std::stoi(time.substr(11, 2))),
                        static_cast<uint8_t>(std::stoi(time.substr(14, 2))),
                        static_cast<uint8_t>(std::stoi(time.substr(17, 2)))};
      expectCopy(folder + "/" + safe(titleName) + "/" + safe(partItems[i]["name"]), expected);
    }
  };

  // The title folder alone: a folder copy.
  CommandResult result = ravelin("copy --to " + target_ + "/alone " + quoted(titlePath));
  ASSERT_EQ(result.status, 0) << result.err;
  check(target_ + "/alone");
  // With another item: its parts are chosen and land in the title's folder.
  result = ravelin("copy --to " + target_ + "/chosen " + quoted(titlePath) + " " +
                   quoted(partItems[1]["path"]));
  ASSERT_EQ(result.status, 0) << result.err;
  check(target_ + "/chosen");
  EXPECT_EQ(std::distance(std::filesystem::recursive_directory_iterator(target_),
                          std::filesystem::recursive_directory_iterator()),
            8);
}

}  // namespace
