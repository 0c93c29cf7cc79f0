// The tree a copy of the whole disk writes, as the mount serves it: the demo disk's
// names, sizes and dates, joined titles, names that come out equal, paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "catalogue/directory_scan.h"
#include "catalogue/node_store.h"
#include "catalogue/title_join.h"
#include "copy/target_tree.h"
#include "platform/system.h"
#include "tests/support/engine_test.h"
#include "tests/support/tree_dump.h"

namespace {

using image::DiskImage;
using image::Series;

// Each test saves an image as drive 0, scans it into the shared catalogue and then builds a target
// tree from that catalogue, so scan must run before buildTargetTree or joinTitle.
class TargetTreeTest : public EngineTest {
 protected:
  // Returns void because the ASSERT macros leave their function with a bare return; a failed one
  // ends scan alone, not the calling test.
  void scan(const DiskImage& disk) {
    saveDrive(0, disk);
    attach(1);
    ASSERT_EQ(scanDisk(), 0);
  }

  // Climbs from the entry to the root, putting each name in front of the text so far: Beach.jpg
  // gives "/Beach.jpg", then "/Pictures/Beach.jpg". Entry 0 is the root and adds nothing, so its
  // own path is empty.
  static std::string path(const TargetTree& tree, int index) {
    std::string text;
    for (int at = index; at > 0; at = tree.entries[at].parent)
      text = "/" + tree.entries[at].name + text;
    return text;
  }

  // Every entry in the order the copy writes it: "path/" for a folder, "path size
  // date" for a file, its date in local time.
  static std::vector<std::string> lines(const TargetTree& tree) {
    std::vector<std::string> out;
    // The lambda receives itself as an argument because it cannot name itself, and its return type
    // is spelled out so that the recursive call needs no deduction.
    auto walk = [&](auto&& self, int folder) -> void {
      for (int child : tree.entries[folder].children) {
        const TargetEntry& entry = tree.entries[child];
        if (entry.isFolder) {
          // A folder's line goes out before the walk enters it, so its contents follow it
          // directly, ahead of its next sibling.
          out.push_back(path(tree, child) + "/");
          self(self, child);
          continue;
        }
        LocalTime local;
        // This text stays when the entry has no date or the conversion to local time fails, so
        // either case shows up as a mismatch in the comparison.
        char date[64] = "undated";
        if (entry.dated && sys.utcToLocal(entry.modifiedUtc, &local) == 0) {
          snprintf(date, sizeof date, "%04u-%02u-%02u %02u:%02u:%02u", local.year, local.month,
                   local.day, local.hour, local.minute, local.second);
        }
        out.push_back(path(tree, child) + " " + std::to_string(entry.size) + " " + date);
      }
    };
    // The walk starts with the root's children; the root itself gets no line.
    walk(walk, 0);
    return out;
  }
};

TEST_F(TargetTreeTest, DemoDiskAsTheCopyWritesIt) {
  scan(image::demoImage(Series::Other));
  TargetTree tree;
  // With false the title stays a folder, "[3]" in its name, holding its parts as separate numbered
  // files.
  ASSERT_EQ(buildTargetTree(false, &tree), 0);
  std::vector<std::string> expected = {
      "/Wedding.avi 4000000 2008-03-15 01:15:00",
      "/MEDIA/",
      "/MEDIA/0803141930 News.vro 1573864 2008-03-14 19:30:05",
      "/MEDIA/0803152100 Film night [3]/",
      "/MEDIA/0803152100 Film night [3]/0803152100 Film night.001.vro 1048576 2008-03-15 21:00:00",
      "/MEDIA/0803152100 Film night [3]/0803152100 Film night.002.vro 528384 2008-03-15 21:00:00",
      "/MEDIA/0803152100 Film night [3]/0803152100 Film night.003.vro 700000 2008-03-15 21:00:00",
      "/MEDIA/0803161845 Concert.vro 2500000 2008-03-16 18:45:30",
      "/Music/",
      "/Music/Song one.mp3 3000000 2008-03-15 01:15:00",
      "/Pictures/",
      "/Pictures/Beach.jpg 800000 2008-03-15 01:15:00",
  };
  EXPECT_EQ(lines(tree), expected);
}

TEST_F(TargetTreeTest, JoinedTitleIsOneFileOfItsParts) {
  scan(image::demoImage(Series::RH200));
  TargetTree tree;
  ASSERT_EQ(buildTargetTree(true, &tree), 0);
  // The joined title stands in MEDIA itself, without the "[3]", and its size is the sum of its
  // parts: 1048576 + 528384 + 700000 = 2276960.
  std::vector<std::string> expected = {
      "/JUKEBOX/",
      "/JUKEBOX/Song one.mp3 3000000 2008-03-15 01:15:00",
      "/JUKEBOX/Song two.mp3 2500000 2008-03-15 01:15:00",
      "/MEDIA/",
      "/MEDIA/0803141930 News.vro 1573864 2008-03-14 19:30:05",
      "/MEDIA/0803152100 Film night.vro 2276960 2008-03-15 21:00:00",
      "/MEDIA/0803161845 Concert.vro 2500000 2008-03-16 18:45:30",
      "/PHOTO/",
      "/PHOTO/Holiday/",
      "/PHOTO/Holiday/Beach.jpg 800000 2008-03-15 01:15:00",
      "/PHOTO/Holiday/Hills.jpg 650000 2008-03-15 01:15:00",
      "/VIDEO/",
      "/VIDEO/Wedding.avi 4000000 2008-03-15 01:15:00",
  };
  EXPECT_EQ(lines(tree), expected);
  JoinedTitle joined;
  // The title is joined a second time straight from the catalogue; the vectors must agree in order
  // as well as in content, since the order decides how the file reads.
  ASSERT_EQ(joinTitle(nodeOfItem(findItem("0803152100 Film night [3]")), &joined), 0);
  int file = findTargetPath(tree, "/MEDIA/0803152100 Film night.vro");
  // A path that is not found gives -1, which must not be used as an index below.
  ASSERT_GE(file, 0);
  EXPECT_EQ(tree.entries[file].nodes, joined.parts);
}

// Names read from the disk become safe names; where they come out equal the copy
// writes one folder, and numbers the later files.
TEST_F(TargetTreeTest, NamesThatComeOutEqual) {
  useStoredNames();
  DiskImage disk(Series::Other);
  int media = disk.addFolder(DiskImage::Root, "MEDIA");
  int video = disk.addFolder(media, "VIDEO");
  // The colon and the question mark each turn into an underscore, so three names meet as
  // "a_b.avi". All have size 10: the expected lines prove the numbering, not which source got
  // which number. CON gains an underscore even though it has an extension.
  for (const char* name : {"a_b", "a:b", "a?b", "CON"})
    disk.addFile(video, name, "avi", 10);
  // Both folders become "Tape_" and are merged, so their two files named f meet in one folder and
  // the later one is numbered.
  for (const char* name : {"Tape:", "Tape?"}) {
    int folder = disk.addFolder(video, name);
    disk.addFile(folder, "f", "avi", 20);
  }
  disk.addFolder(video, "Empty");
  // Outer is written because it holds a folder, although Inner is empty and is itself left out:
  // emptiness is judged by what the folder holds on the disk, not by what remains of it in the
  // copy.
  int outer = disk.addFolder(video, "Outer");
  disk.addFolder(outer, "Inner");
  disk.addFolder(media, "PHOTO");  // nothing in it
  scan(disk);
  TargetTree tree;
  ASSERT_EQ(buildTargetTree(false, &tree), 0);
  // MEDIA has no line of its own here: VIDEO, which lies inside it on the disk, is written at the
  // top.
  std::vector<std::string> expected = {
      "/VIDEO/",
      "/VIDEO/a_b.avi 10 2008-03-15 12:30:00",
      "/VIDEO/a_b.001.avi 10 2008-03-15 12:30:00",
      "/VIDEO/a_b.002.avi 10 2008-03-15 12:30:00",
      "/VIDEO/CON_.avi 10 2008-03-15 12:30:00",
      "/VIDEO/Outer/",
      "/VIDEO/Tape_/",
      "/VIDEO/Tape_/f.avi 20 2008-03-15 12:30:00",
      "/VIDEO/Tape_/f.001.avi 20 2008-03-15 12:30:00",
  };
  EXPECT_EQ(lines(tree), expected);
}

// A file takes a name first: a folder of that name is written beside it under the
// next numbered name.
TEST_F(TargetTreeTest, FolderWhoseNameAFileTookIsNumbered) {
  useStoredNames();
  DiskImage disk(Series::Other);
  int video = disk.addFolder(disk.addFolder(DiskImage::Root, "MEDIA"), "VIDEO");
  // Without an extension the safe name is plain "Clip_", with no dot, which is also what the
  // folder "Clip:" below becomes.
  disk.addFile(video, "Clip?", "", 10);
  int folder = disk.addFolder(video, "Clip:");
  disk.addFile(folder, "f", "avi", 20);
  scan(disk);
  TargetTree tree;
  ASSERT_EQ(buildTargetTree(false, &tree), 0);
  std::vector<std::string> names = lines(tree);
  // The four lines are VIDEO, the file, the numbered folder and the file inside it. The count is
  // checked first because the next lines index the vector.
  ASSERT_EQ(names.size(), 4u) << testing::PrintToString(names);
  EXPECT_EQ(names[1], "/VIDEO/Clip_ 10 2008-03-15 12:30:00");
  EXPECT_EQ(names[2], "/VIDEO/Clip_.001/");
}

// The joined file reads as its parts one after the other, at any offset and across
// the joints; the parts' bytes are taken from the image file itself.
TEST_F(TargetTreeTest, JoinedFileReadsItsPartsInOrder) {
  // The image object is kept after the scan because it is needed below to turn cluster numbers
  // into sectors.
  DiskImage disk = image::demoImage(Series::Other);
  scan(disk);
  TargetTree tree;
  ASSERT_EQ(buildTargetTree(true, &tree), 0);
  int entry = findTargetPath(tree, "/MEDIA/0803152100 Film night.vro");
  ASSERT_GE(entry, 0);
  std::ifstream image(testDrivePath(0), std::ios::binary);
  std::vector<uint8_t> whole;
  std::vector<uint64_t> joints;
  for (int part : tree.entries[entry].nodes) {
    const NodeInfo& info = nodeStore.nodes[part].info;
    std::vector<uint8_t> bytes(info.size);
    // The first cluster's sector times 512 is the part's byte offset in the image, widened first
    // so that the product is formed in 64 bits. The single read that follows relies on the part
    // lying in one unbroken run of clusters.
    image.seekg(
        static_cast<std::streamoff>(uint64_t{disk.fs1ClusterSector(info.firstCluster)} * 512));
    image.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    whole.insert(whole.end(), bytes.begin(), bytes.end());
    // Each joint is the running total after a part: 1048576, 1576960 and 2276960, the last being
    // the end of the file.
    joints.push_back(whole.size());
  }
  ASSERT_EQ(whole.size(), tree.entries[entry].size);

  TargetFileIndex index;
  indexTargetFile(tree, entry, &index);
  // The offset must not exceed the file's size, or the unsigned subtraction below would wrap
  // round.
  auto expectRead = [&](uint64_t offset, uint32_t count) {
    std::vector<uint8_t> got(count);
    uint32_t done = 0;
    ASSERT_EQ(readTargetFile(index, offset, got.data(), count, &done), IndexedReadDone) << offset;
    // A read that runs past the end still succeeds and reports only the bytes that were there.
    uint32_t expected = static_cast<uint32_t>(std::min<uint64_t>(count, whole.size() - offset));
    ASSERT_EQ(done, expected) << offset;
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + done, whole.begin() + offset)) << offset;
  };
  expectRead(0, static_cast<uint32_t>(whole.size()));
  for (uint64_t joint : joints) {
    // This takes 100 bytes from each side of a joint. For the last one the read starts at 2276860
    // and just 100 of the 200 bytes exist.
    expectRead(joint - 100, 200);  // past the end of the file too, for the last one
  }
  // The fixed seed repeats the same reads in every run of one build; the order in which the two
  // arguments draw their numbers is left to the compiler.
  std::mt19937_64 random(5);
  for (int i = 0; i < 100; ++i)
    expectRead(random() % whole.size(), static_cast<uint32_t>(random() % 1000000));
  // Starts at 1 so that the final 0 proves the call set it: reading exactly at the end is a
  // success with no bytes, not an error.
  uint32_t done = 1;
  uint8_t byte;
  EXPECT_EQ(readTargetFile(index, whole.size(), &byte, 1, &done), IndexedReadDone);
  EXPECT_EQ(done, 0u);
}

TEST_F(TargetTreeTest, PathsFindTheirEntries) {
  scan(image::demoImage(Series::Other));
  TargetTree tree;
  ASSERT_EQ(buildTargetTree(false, &tree), 0);
  int music = findTargetPath(tree, "/Music");
  // Greater than 0 rules out both -1, not found, and 0, the root.
  ASSERT_GT(music, 0);
  int song = findTargetChild(tree, music, "Song one.mp3");
  ASSERT_GT(song, 0);
  // Leading, trailing and doubled slashes do not matter, and a path without names is the root.
  // Names must match whole and in case, nothing lies below a file, and ".." does not lead upwards.
  struct Case {
    const char* path;
    int entry;
  } const cases[] = {
      {"", 0},
      {"/", 0},
      {"/Music", music},
      {"/Music/", music},
      {"Music//Song one.mp3", song},
      {"/Music/Song one.mp3", song},
      {"/Music/Song one.mp3/x", -1},
      {"/Music/Song", -1},
      {"/music", -1},
      {"/..", -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(findTargetPath(tree, c.path), c.entry) << c.path;
}

}  // namespace
