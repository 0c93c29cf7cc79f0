// ravelin mount end to end: real images mounted through FUSE by the real command, their
// files walked and read like any folder and compared with what ravelin copy writes;
// joined titles; reads at random offsets; refused writes; read errors; the daemon and
// the foreground process ended by unmounting, by a signal and by a kill.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/command.h"
#include "tests/support/drives.h"
#include "tests/support/image_builder.h"
#include "tests/support/image_recovery.h"
#include "tests/support/mmedb_builder.h"
#include "tests/support/mount_table.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t Cluster = 524288;

std::vector<uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

time_t localSeconds(int year, int month, int day, int hour, int minute, int second) {
  struct tm local = {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  return mktime(&local);
}

bool waitFor(const std::function<bool()>& done, int milliseconds = 10000) {
  for (int waited = 0; waited < milliseconds; waited += 10) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

// A process that has ended (or is only waiting to be reaped by whoever adopted it).
bool processEnded(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/stat");
  std::string pidText, name, state;
  if (!(status >> pidText >> name >> state)) return true;
  return state == "Z" || state == "X";
}

// The process serving a mount point, found by its command line.
pid_t mountProcess(const std::string& folder) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string commandLine = readTextFile(entry.path().string() + "/cmdline");
    for (char& c : commandLine) {
      if (c == 0) c = ' ';
    }
    if (commandLine.find(RAVELIN_BINARY) != std::string::npos &&
        commandLine.find(" mount ") != std::string::npos &&
        commandLine.find(folder) != std::string::npos && !processEnded(std::stoi(name)))
      return std::stoi(name);
  }
  return -1;
}

struct Entry {
  bool folder = false;
  uint64_t size = 0;
  time_t modified = 0;
};

// Every folder and file below root by its relative path.
std::map<std::string, Entry> walk(const std::string& root) {
  std::map<std::string, Entry> entries;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    struct stat st;
    EXPECT_EQ(stat(item.path().c_str(), &st), 0) << item.path();
    Entry entry;
    entry.folder = S_ISDIR(st.st_mode);
    entry.size = entry.folder ? 0 : static_cast<uint64_t>(st.st_size);
    entry.modified = entry.folder ? 0 : st.st_mtime;
    entries[fs::relative(item.path(), root).string()] = entry;
  }
  return entries;
}

// MEDIA { VIDEO { names that come out equal, two folders that do, an empty folder in a
// folder, files of six and of forty clusters } } and a recording of two parts whose
// title holds a separator and a colon.
image::DiskImage awkwardImage() {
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
  for (const mmedb::Part& part : recording.parts) {
    disk.addFile(image::DiskImage::Root, part.name, "str", part.size, {}, seed++);
    disk.records(image::DiskImage::Root).back().bytes[120] = 1;  // one of several parts
  }
  mmedb::addTo(disk, database);
  int media = disk.addFolder(image::DiskImage::Root, "MEDIA");
  int video = disk.addFolder(media, "VIDEO");
  image::Stamp stamp{2009, 7, 1, 23, 59, 59};
  for (const char* name : {"a_b", "a:b", "a?b", "CON"}) {
    disk.addFile(video, name, "avi", 1000 + seed, stamp, seed);
    ++seed;
  }
  for (const char* name : {"Tape:", "Tape?"}) {
    int folder = disk.addFolder(video, name);
    disk.addFile(folder, "f", "avi", Cluster + seed, stamp, seed);
    ++seed;
  }
  int outer = disk.addFolder(video, "Outer");
  disk.addFolder(outer, "Inner");
  disk.addFolder(video, "Empty");
  disk.addFile(video, "Long", "avi", 6 * Cluster - 7, {2010, 1, 2, 3, 4, 5}, seed++);
  // Large enough to be read past the kernel's page cache.
  disk.addFile(video, "Big", "avi", 40 * Cluster + 3, {2011, 2, 3, 4, 5, 6}, seed++);
  return disk;
}

class CliMountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int fuse = open("/dev/fuse", O_RDWR);
    if (fuse < 0) GTEST_SKIP() << "FUSE is not available here: /dev/fuse: " << strerror(errno);
    close(fuse);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = makeTestFolder(std::string("cli-mount.") + info->name());
    recorder_ = folder_ + "/recorder.img";
    config_ = folder_ + "/ravelin.conf";
  }

  void TearDown() override {
    // A failed test leaves nothing mounted and no process behind.
    for (pid_t pid : children_) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    for (const std::string& point : mountPoints_) {
      if (mountedOn(point)) runCommand("fusermount3 -u -z " + point);
      EXPECT_FALSE(mountedOn(point)) << point;
    }
  }

  std::string ravelinLine(const std::string& arguments) const {
    return std::string(RAVELIN_BINARY) + " --config " + config_ + " --disk " + recorder_ + " " +
           arguments;
  }
  CommandResult ravelin(const std::string& arguments) const {
    return runCommand(ravelinLine(arguments));
  }

  std::string newMountPoint(const std::string& name) {
    std::string point = folder_ + "/" + name;
    fs::create_directories(point);
    mountPoints_.push_back(point);
    return point;
  }

  // Mounts the image as a daemon: mounted when the command returns. err (may be null)
  // receives what the command said on stderr.
  std::string mount(const std::string& name, const std::string& options = "",
                    std::string* err = nullptr) {
    std::string point = newMountPoint(name);
    CommandResult result = ravelin("mount " + options + " " + point);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(mountedOn(point)) << point;
    if (err) *err = result.err;
    return point;
  }

  // Unmounts and waits for the daemon to end.
  void unmount(const std::string& point) {
    pid_t pid = mountProcess(point);
    CommandResult result = runCommand("fusermount3 -u " + point);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_FALSE(mountedOn(point));
    if (pid > 0) {
      EXPECT_TRUE(waitFor([&] { return processEnded(pid); })) << "daemon " << pid;
    }
  }

  // ravelin mount -f in a process of the test's own; mounted when this returns.
  pid_t mountInForeground(const std::string& point) {
    std::string err = folder_ + "/foreground.err";
    pid_t pid = fork();
    if (pid == 0) {
      int null = open("/dev/null", O_RDWR);
      int errors = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(null, 0);
      dup2(null, 1);
      dup2(errors, 2);
      execl(RAVELIN_BINARY, RAVELIN_BINARY, "--config", config_.c_str(), "--disk",
            recorder_.c_str(), "mount", "-f", point.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    children_.push_back(pid);
    EXPECT_TRUE(waitFor([&] { return mountedOn(point); })) << readTextFile(err);
    return pid;
  }

  int waitExit(pid_t pid) {
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    children_.erase(std::remove(children_.begin(), children_.end(), pid), children_.end());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Copies every top item of the tree that the copy takes (files, and folders with
  // items) into target with ravelin copy and the options.
  void copyTopItems(const std::string& target, const std::string& options = "") {
    fs::create_directories(target);
    CommandResult list = ravelin("list --json");
    ASSERT_EQ(list.status, 0) << list.err;
    nlohmann::json items = nlohmann::json::parse(list.out);
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i]["depth"] != 1) continue;
      bool hasItems = i + 1 < items.size() && items[i + 1]["depth"] == 2;
      if (items[i]["kind"] == "folder" && !hasItems) continue;
      std::string path = items[i]["path"];
      CommandResult copy = ravelin("copy " + options + " --to " + target + " '" + path + "'");
      ASSERT_EQ(copy.status, 0) << path << "\n" << copy.err;
    }
  }

  // The mount holds the copy's folders and files: names, sizes, dates and bytes.
  static void expectSameTree(const std::string& copied, const std::string& mounted) {
    std::map<std::string, Entry> want = walk(copied);
    std::map<std::string, Entry> got = walk(mounted);
    ASSERT_FALSE(want.empty());
    std::vector<std::string> wantNames, gotNames;
    for (const auto& [path, entry] : want)
      wantNames.push_back(path + (entry.folder ? "/" : ""));
    for (const auto& [path, entry] : got)
      gotNames.push_back(path + (entry.folder ? "/" : ""));
    ASSERT_EQ(gotNames, wantNames);
    for (const auto& [path, entry] : want) {
      SCOPED_TRACE(path);
      if (entry.folder) continue;
      EXPECT_EQ(got[path].size, entry.size);
      EXPECT_EQ(got[path].modified, entry.modified);
      EXPECT_TRUE(fileBytes(mounted + "/" + path) == fileBytes(copied + "/" + path));
    }
  }

  std::string folder_, recorder_, config_;
  std::vector<std::string> mountPoints_;
  std::vector<pid_t> children_;
};

TEST_F(CliMountTest, MountHoldsWhatTheCopyWrites) {
  struct Case {
    const char* name;
    image::DiskImage disk;
  } const cases[] = {
      {"demo-other", image::demoImage(image::Series::Other)},
      {"demo-rh200", image::demoImage(image::Series::RH200)},
      {"awkward-names", awkwardImage()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.disk.save(recorder_), 0);
    std::string copied = folder_ + "/copy-" + c.name;
    copyTopItems(copied);
    std::string point = mount(std::string("mnt-") + c.name);
    expectSameTree(copied, point);
    // cp -r of the mount point gives the same files again.
    std::string again = folder_ + "/cp-" + c.name;
    CommandResult cp = runCommand("cp -r --preserve=timestamps " + point + " " + again);
    ASSERT_EQ(cp.status, 0) << cp.err;
    expectSameTree(copied, again);
    unmount(point);
  }
}

// With --join the mount holds what ravelin copy --join writes; the joined file is the
// parts as the copy writes them, one after the other, dated with the recording's start.
TEST_F(CliMountTest, JoinedTitleIsItsPartsOneAfterTheOther) {
  struct Case {
    const char* name;
    image::DiskImage disk;
    const char* title;   // the title folder as the copy writes it
    const char* joined;  // the joined file
    time_t date;         // the recording's start
  } const cases[] = {
      {"demo", image::demoImage(image::Series::RH200), "MEDIA/0803152100 Film night [3]",
       "MEDIA/0803152100 Film night.vro", localSeconds(2008, 3, 15, 21, 0, 0)},
      {"awkward", awkwardImage(), "MEDIA/0803152015 Late_Night_ News [2]",
       "MEDIA/0803152015 Late_Night_ News.vro", localSeconds(2008, 3, 15, 20, 15, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.disk.save(recorder_), 0);
    std::string copied = folder_ + "/copy-" + c.name;
    copyTopItems(copied);
    std::string joinedCopy = folder_ + "/join-" + c.name;
    copyTopItems(joinedCopy, "--join");
    std::string point = mount(std::string("joined-") + c.name, "--join");
    expectSameTree(joinedCopy, point);

    // The parts as the copy wrote them, in part order (their names sort so).
    std::vector<std::string> parts;
    for (const auto& item : fs::directory_iterator(copied + "/" + c.title))
      parts.push_back(item.path());
    std::sort(parts.begin(), parts.end());
    ASSERT_GE(parts.size(), 2u);
    std::vector<uint8_t> whole;
    for (const std::string& part : parts) {
      std::vector<uint8_t> bytes = fileBytes(part);
      whole.insert(whole.end(), bytes.begin(), bytes.end());
    }
    std::string joined = point + "/" + c.joined;
    struct stat st;
    ASSERT_EQ(stat(joined.c_str(), &st), 0) << joined;
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mtime, c.date);
    EXPECT_TRUE(fileBytes(joined) == whole);
    EXPECT_FALSE(fs::exists(point + "/" + c.title));
    unmount(point);
  }
}

// pread at random offsets and lengths, past the end too, on files of six and of forty
// clusters (read through the page cache and past it) and on a joined title, against the
// bytes the copy wrote.
// --recovered adds RECOVERED: what ravelin recover --to writes, named, sized, dated and
// byte for byte, from the search that recover saved; the lost chain and the stray
// cluster have no date of their own on either side.
TEST_F(CliMountTest, RecoveredFolderHoldsWhatRecoverWrites) {
  ASSERT_EQ(image::recoveryImage(image::packStreams()).save(recorder_), 0);
  std::string written = folder_ + "/recovered";
  CommandResult recover = ravelin("recover --to " + written);
  ASSERT_EQ(recover.status, 3) << recover.err;
  std::string err;
  std::string point = mount("mnt", "--recovered", &err);
  EXPECT_NE(err.find("the saved search of this disk is used"), std::string::npos) << err;
  std::map<std::string, Entry> want = walk(written);
  std::map<std::string, Entry> got = walk(point + "/RECOVERED");
  ASSERT_EQ(got.size(), 5u);
  ASSERT_EQ(got.size(), want.size());
  for (const auto& [name, entry] : want) {
    SCOPED_TRACE(name);
    ASSERT_EQ(got.count(name), 1u);
    EXPECT_EQ(got[name].size, entry.size);
    if (name.rfind("lost-", 0) != 0 && name.rfind("cluster-", 0) != 0) {
      EXPECT_EQ(got[name].modified, entry.modified);
    }
    EXPECT_TRUE(fileBytes(point + "/RECOVERED/" + name) == fileBytes(written + "/" + name));
  }
  // The disk's own tree is there as without the option.
  EXPECT_TRUE(fs::is_directory(point + "/MEDIA"));
  unmount(point);

  // A cluster of the film now holds other data: the saved search is not used, and the
  // folder holds what a new search finds.
  image::RecoveryLayout layout;
  image::DiskImage changed = image::recoveryImage(image::packStreams(), &layout);
  changed.patch(uint64_t{changed.fs1ClusterSector(layout.contiguous[1])} * 512,
                std::vector<uint8_t>(Cluster, 0));
  ASSERT_EQ(changed.save(recorder_), 0);
  point = mount("again", "--recovered", &err);
  EXPECT_NE(err.find("lists clusters that hold other data now: searching again"), std::string::npos)
      << err;
  CommandResult listed = ravelin("recover --json");
  nlohmann::json items = nlohmann::json::parse(listed.out)["items"];
  std::map<std::string, Entry> found = walk(point + "/RECOVERED");
  EXPECT_EQ(found.size(), items.size());
  for (const auto& item : items)
    EXPECT_EQ(found.count(item["name"].get<std::string>()), 1u) << item["name"];
  unmount(point);
}

// A root whose first record is a file puts every other recording below that file: the
// mount holds the file and, in a folder named as it with the next number, every other
// recording, byte for byte.
TEST_F(CliMountTest, FileWithItemsIsMountedWithTheFolderOfItsItems) {
  image::DiskImage disk(image::Series::Other);
  disk.records(image::DiskImage::Root).clear();
  const int recordings = 5;
  for (int i = 0; i < recordings; ++i) {
    disk.addFile(image::DiskImage::Root, "REC" + std::to_string(i), "str", Cluster * i + 333, {},
                 60 + i);
  }
  ASSERT_EQ(disk.save(recorder_), 0);
  std::string point = newMountPoint("mnt");
  CommandResult result = ravelin("--set nameVariant=1 --set keepStrExtension=1 mount " + point);
  ASSERT_EQ(result.status, 0) << result.err;
  ASSERT_TRUE(mountedOn(point));
  for (int i = 0; i < recordings; ++i) {
    std::string name = "REC" + std::to_string(i) + ".str";
    std::string path = point + (i == 0 ? "/" : "/REC0.001.str/") + name;
    SCOPED_TRACE(path);
    std::vector<uint8_t> want(Cluster * i + 333);
    image::fillPattern(60 + i, 0, want.data(), want.size());
    EXPECT_TRUE(fileBytes(path) == want);
  }
  unmount(point);
}

TEST_F(CliMountTest, ReadsAtRandomOffsetsMatchTheCopy) {
  ASSERT_EQ(awkwardImage().save(recorder_), 0);
  std::string copied = folder_ + "/copy";
  copyTopItems(copied);
  std::string point = mount("plain");
  std::string joinedPoint = mount("joined", "--join");
  std::vector<uint8_t> joined;
  for (const char* part :
       {"0803152015 Late_Night_ News.001.vro", "0803152015 Late_Night_ News.002.vro"}) {
    std::vector<uint8_t> bytes =
        fileBytes(copied + "/MEDIA/0803152015 Late_Night_ News [2]/" + part);
    joined.insert(joined.end(), bytes.begin(), bytes.end());
  }
  struct Case {
    std::string path;
    std::vector<uint8_t> bytes;
  } const cases[] = {
      {point + "/VIDEO/Long.avi", fileBytes(copied + "/VIDEO/Long.avi")},
      {point + "/VIDEO/Big.avi", fileBytes(copied + "/VIDEO/Big.avi")},
      {joinedPoint + "/MEDIA/0803152015 Late_Night_ News.vro", joined},
  };
  std::mt19937_64 random(2024);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_GT(c.bytes.size(), 2 * Cluster);
    int fd = open(c.path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0) << strerror(errno);
    std::vector<uint8_t> buffer(3 * Cluster);
    for (int i = 0; i < 300; ++i) {
      uint64_t offset = random() % (c.bytes.size() + 1000);
      size_t count = random() % buffer.size();
      ssize_t got = pread(fd, buffer.data(), count, static_cast<off_t>(offset));
      size_t expected = offset >= c.bytes.size() ? 0 : std::min(count, c.bytes.size() - offset);
      ASSERT_EQ(got, static_cast<ssize_t>(expected)) << offset << " " << count;
      ASSERT_TRUE(std::equal(buffer.begin(), buffer.begin() + got, c.bytes.begin() + offset))
          << offset << " " << count;
    }
    close(fd);
  }
  unmount(point);
  unmount(joinedPoint);
}

TEST_F(CliMountTest, EverythingThatWouldWriteIsRefusedWithErofs) {
  ASSERT_EQ(awkwardImage().save(recorder_), 0);
  struct stat before;
  ASSERT_EQ(stat(recorder_.c_str(), &before), 0);
  std::string point = mount("mnt");
  std::string file = point + "/VIDEO/Long.avi";
  std::string folder = point + "/VIDEO/Outer";
  struct Case {
    const char* operation;
    std::function<int()> call;
  } const cases[] = {
      {"open for writing", [&] { return open(file.c_str(), O_WRONLY); }},
      {"open for reading and writing", [&] { return open(file.c_str(), O_RDWR); }},
      {"open and truncate", [&] { return open(file.c_str(), O_RDONLY | O_TRUNC); }},
      {"create", [&] { return open((point + "/VIDEO/new").c_str(), O_WRONLY | O_CREAT, 0644); }},
      {"truncate", [&] { return truncate(file.c_str(), 10); }},
      {"unlink", [&] { return unlink(file.c_str()); }},
      {"mkdir", [&] { return mkdir((point + "/VIDEO/new").c_str(), 0755); }},
      {"rmdir", [&] { return rmdir(folder.c_str()); }},
      {"rename", [&] { return rename(file.c_str(), (point + "/VIDEO/Other.avi").c_str()); }},
      {"chmod", [&] { return chmod(file.c_str(), 0666); }},
      {"utimes", [&] { return utimensat(AT_FDCWD, file.c_str(), nullptr, 0); }},
      {"symlink", [&] { return symlink("Long.avi", (point + "/VIDEO/link").c_str()); }},
      {"link", [&] { return link(file.c_str(), (point + "/VIDEO/link").c_str()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    errno = 0;
    int result = c.call();
    if (result >= 0 && std::string(c.operation).rfind("open", 0) == 0) close(result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(errno, EROFS) << strerror(errno);
  }
  EXPECT_TRUE(fs::exists(file));
  EXPECT_FALSE(fs::exists(point + "/VIDEO/new"));
  unmount(point);
  // The image was never opened for writing.
  struct stat after;
  ASSERT_EQ(stat(recorder_.c_str(), &after), 0);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// A file whose second cluster lies beyond the end of the image: the device gives
// less than asked for there. That read answers EIO; every other read goes on working.
TEST_F(CliMountTest, ReadErrorAnswersEioForThatReadAlone) {
  image::Geometry probe;
  probe.fat1Sectors = 8;
  uint32_t dataStart = image::DiskImage(image::Series::Other, probe).fs1DataStart();
  image::Geometry geometry = probe;
  geometry.fs1TotalSectors = dataStart - 63 + 32 * 1024;  // the image ends near cluster 40
  image::DiskImage disk(image::Series::Other, geometry);
  int video = disk.addFolder(disk.addFolder(image::DiskImage::Root, "MEDIA"), "VIDEO");
  uint32_t lost = disk.addFile(video, "Lost", "avi", 2 * Cluster, {}, 5);
  disk.setFat1(lost, 900);
  disk.setFat1(900, 0x0FFFFFFF);
  disk.addFile(video, "Whole", "avi", Cluster + 10, {}, 6);
  ASSERT_EQ(disk.save(recorder_), 0);
  ASSERT_LT(fs::file_size(recorder_), uint64_t{disk.fs1ClusterSector(900)} * 512);

  std::string point = mount("mnt");
  std::vector<uint8_t> whole(Cluster + 10);
  image::fillPattern(6, 0, whole.data(), whole.size());
  std::vector<uint8_t> first(Cluster);
  image::fillPattern(5, 0, first.data(), first.size());
  int fd = open((point + "/VIDEO/Lost.avi").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::vector<uint8_t> buffer(Cluster);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    errno = 0;
    EXPECT_EQ(pread(fd, buffer.data(), 4096, Cluster + 4096), -1);
    EXPECT_EQ(errno, EIO);
    // The cluster before it, and another file, read as ever.
    ASSERT_EQ(pread(fd, buffer.data(), Cluster, 0), static_cast<ssize_t>(Cluster));
    EXPECT_TRUE(buffer == first);
    EXPECT_TRUE(fileBytes(point + "/VIDEO/Whole.avi") == whole);
  }
  close(fd);
  unmount(point);
}

TEST_F(CliMountTest, ForegroundMountEndsOnInterruptOrUnmount) {
  ASSERT_EQ(image::demoImage(image::Series::Other).save(recorder_), 0);
  std::string point = newMountPoint("mnt");
  pid_t pid = mountInForeground(point);
  EXPECT_TRUE(fs::exists(point + "/Wedding.avi"));
  kill(pid, SIGINT);
  EXPECT_EQ(waitExit(pid), 0);
  EXPECT_FALSE(mountedOn(point));

  pid = mountInForeground(point);
  ASSERT_EQ(runCommand("fusermount3 -u " + point).status, 0);
  EXPECT_EQ(waitExit(pid), 0);
  EXPECT_FALSE(mountedOn(point));
}

// The process killed at once leaves its mount point without a server; unmounting
// still works (lazily when something holds it), and the folder can be mounted again.
TEST_F(CliMountTest, KilledMountStillUnmounts) {
  ASSERT_EQ(image::demoImage(image::Series::Other).save(recorder_), 0);
  std::string point = newMountPoint("mnt");
  pid_t pid = mountInForeground(point);
  kill(pid, SIGKILL);
  waitExit(pid);
  struct stat st;
  EXPECT_NE(stat((point + "/Wedding.avi").c_str(), &st), 0);
  EXPECT_EQ(errno, ENOTCONN);
  if (runCommand("fusermount3 -u " + point).status != 0) {
    EXPECT_EQ(runCommand("fusermount3 -u -z " + point).status, 0);
  }
  EXPECT_FALSE(mountedOn(point));
  mount("mnt");
  EXPECT_TRUE(fs::exists(point + "/Wedding.avi"));
  unmount(point);
}

TEST_F(CliMountTest, NothingIsMountedWhenTheMountCannotStart) {
  ASSERT_EQ(image::demoImage(image::Series::Other).save(recorder_), 0);
  std::string missing = folder_ + "/missing";
  CommandResult result = ravelin("mount " + missing);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "ravelin: cannot mount on " + missing + ": No such file or directory\n");

  result = ravelin("mount " + recorder_);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "ravelin: cannot mount on " + recorder_ + ": Not a directory\n");

  // A disk that is no recorder disk.
  std::string point = newMountPoint("mnt");
  ASSERT_EQ(image::savePlainImage(recorder_, 8u << 20), 0);
  result = ravelin("mount " + point);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Error\n  Hard disk from recorder LG not found.\n");
  EXPECT_FALSE(mountedOn(point));

  EXPECT_EQ(ravelin("mount").status, 2);
}

}  // namespace
