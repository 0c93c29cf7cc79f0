// ravelin list, info and export on images, end to end.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/command.h"
#include "tests/support/drives.h"
#include "tests/support/image_builder.h"

namespace {

// Each test writes its own disk image into a folder named after the test, runs the ravelin binary
// on it and checks the exit status and what was printed. SetUp only prepares the paths, so a test
// has to save an image to recorder_ before its first ravelin call. The listing is checked both as
// indented text and as JSON, the latter parsed and compared field by field. Runs within a test
// share one configuration file, which is how the export test sees in a second process what the
// first one stored.
class CliCatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = makeTestFolder(std::string("cli-catalogue.") + info->name());
    recorder_ = folder_ + "/recorder.img";
    config_ = folder_ + "/ravelin.conf";
  }

  // The arguments go into the command line as they stand, so a caller has to quote whatever the
  // shell would split.
  CommandResult ravelin(const std::string& arguments) {
    return runCommand(std::string(RAVELIN_BINARY) + " --config " + config_ + " --disk " +
                      recorder_ + " " + arguments);
  }

  std::string folder_, recorder_, config_;
};

TEST_F(CliCatalogueTest, ListShowsTheTreeIndentedByDepth) {
  image::DiskImage disk(image::Series::RH200);
  int jukebox = disk.addFolder(image::DiskImage::Root, "JUKEBOX");
  disk.addFile(jukebox, "Song", "mp3", 10);
  int photo = disk.addFolder(image::DiskImage::Root, "PHOTO");
  int trip = disk.addFolder(photo, "Trip");
  disk.addFile(trip, "Beach", "jpg", 10);
  ASSERT_EQ(disk.save(recorder_), 0);
  CommandResult result = ravelin("--set sizeUnit=0 list");
  ASSERT_EQ(result.status, 0) << result.err;
  std::vector<std::string> lines;
  size_t from = 0;
  while (from < result.out.size()) {
    size_t end = result.out.find('\n', from);
    lines.push_back(result.out.substr(from, end - from));
    from = end + 1;
  }
  // HDD_LG and MEDIA are listed besides the five items added above, which makes seven lines.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "HDD_LG");
  EXPECT_EQ(lines[1], "  JUKEBOX");
  // More text follows a file's name, so only the start of the line is compared. Folders are
  // indented by two spaces per level and files by two more: at depth 2 Trip has four spaces and
  // Song.mp3 six.
  EXPECT_EQ(lines[2].rfind("      Song.mp3", 0), 0u);
  EXPECT_EQ(lines[3], "  MEDIA");
  EXPECT_EQ(lines[4], "  PHOTO");
  EXPECT_EQ(lines[5], "    Trip");
  EXPECT_EQ(lines[6].rfind("        Beach.jpg", 0), 0u);
  // This also covers the ends of the file lines, which the prefix checks above leave open.
  for (const std::string& line : lines)
    EXPECT_NE(line.back(), ' ');
}

TEST_F(CliCatalogueTest, ListJsonGivesEveryItemWithItsFields) {
  image::DiskImage disk(image::Series::Other);
  int media = disk.addFolder(image::DiskImage::Root, "MEDIA");
  int music = disk.addFolder(media, "Music");
  image::Stamp stamp{2007, 12, 24, 18, 5, 9};
  uint32_t cluster = disk.addFile(music, "Carol", "mp3", 600000, stamp);
  ASSERT_EQ(disk.save(recorder_), 0);
  CommandResult result = ravelin("list --json");
  ASSERT_EQ(result.status, 0) << result.err;
  nlohmann::json items = nlohmann::json::parse(result.out);
  ASSERT_EQ(items.size(), 4u);  // HDD_LG, MEDIA, Music, Carol.mp3
  // Items come in tree order, each parent before its children, so the file added last is at index
  // 3.
  const nlohmann::json& carol = items[3];
  EXPECT_EQ(carol["depth"], 2);
  EXPECT_EQ(carol["kind"], "file");
  EXPECT_EQ(carol["name"], "Carol.mp3");
  // The path starts at Music and leaves MEDIA out, which agrees with the depth of 2: HDD_LG is 0,
  // Music 1 and the file 2.
  EXPECT_EQ(carol["path"], "Music/Carol.mp3");
  EXPECT_EQ(carol["size"], 600000);
  // Month, day and time are padded to two digits: the stamp's 18, 5, 9 becomes 18:05:09.
  EXPECT_EQ(carol["time"], "2007-12-24T18:05:09");
  EXPECT_EQ(carol["firstCluster"], cluster);
  EXPECT_EQ(carol["icon"], 6);
  EXPECT_EQ(carol["partNumber"], 0);
  EXPECT_EQ(carol["recordingNumber"], 0);
  // The two leading spaces belong to the item's own text; they are the extra indent that files
  // have in the plain list.
  EXPECT_EQ(carol["text"].get<std::string>().rfind("  Carol.mp3", 0), 0u);
  EXPECT_EQ(items[0]["path"], "");
  EXPECT_EQ(items[2]["kind"], "folder");
  for (const nlohmann::json& item : items) {
    for (const char* key : {"index", "depth", "kind", "name", "path", "size", "time",
                            "firstCluster", "icon", "partNumber", "recordingNumber", "text"}) {
      EXPECT_TRUE(item.contains(key)) << key;
    }
  }
}

// A root whose first record is a file puts every other recording below that file: the
// listing gives each of them, with its path through the file.
TEST_F(CliCatalogueTest, ListJsonGivesTheItemsBelowAFile) {
  image::DiskImage disk(image::Series::Other);
  // The root's initial records have to go first, or REC0 would not be the first record.
  disk.records(image::DiskImage::Root).clear();
  for (const char* name : {"REC0", "REC1", "REC2", "REC3"})
    disk.addFile(image::DiskImage::Root, name, "str", 1000);
  ASSERT_EQ(disk.save(recorder_), 0);
  CommandResult result = ravelin("--set nameVariant=1 --set keepStrExtension=1 list --json");
  ASSERT_EQ(result.status, 0) << result.err;
  nlohmann::json items = nlohmann::json::parse(result.out);
  std::vector<std::string> paths;
  for (const nlohmann::json& item : items) {
    if (item["kind"] == "file")
      paths.push_back(item["path"].get<std::string>() + " " +
                      std::to_string(item["depth"].get<int>()));
  }
  // REC0 stays at depth 1 and the other three are its children at depth 2, not a chain in which
  // each is nested in the one before.
  std::vector<std::string> want = {"REC0.str 1", "REC0.str/REC1.str 2", "REC0.str/REC2.str 2",
                                   "REC0.str/REC3.str 2"};
  EXPECT_EQ(paths, want) << result.out;
}

TEST_F(CliCatalogueTest, InfoReportsTheScan) {
  ASSERT_EQ(image::demoImage(image::Series::RH200).save(recorder_), 0);
  CommandResult result = ravelin("info --json");
  ASSERT_EQ(result.status, 0) << result.err;
  nlohmann::json info = nlohmann::json::parse(result.out);
  EXPECT_EQ(info["series"], "SeriesRH200");
  EXPECT_GT(info["usedUnits"].get<int>(), 0);
  EXPECT_EQ(info["capacityLine"].get<std::string>().rfind("Capacity:", 0), 0u);
  for (const char* key : {"dbLayout", "recordings", "parts", "titles"}) {
    EXPECT_TRUE(info.contains(key)) << key;
  }
}

TEST_F(CliCatalogueTest, ExportWritesTheChosenFoldersAndSavesTheChoice) {
  ASSERT_EQ(image::demoImage(image::Series::RH200).save(recorder_), 0);
  std::string out = folder_ + "/catalogue.txt";
  CommandResult result = ravelin("export " + out + " --folders MEDIA,VIDEO");
  ASSERT_EQ(result.status, 0) << result.err;
  std::string text = readTextFile(out);
  // Position 0 is required here, so MEDIA has to be the first section; VIDEO may start anywhere.
  // Section lines end in CR LF.
  EXPECT_EQ(text.rfind("[MEDIA]\r\n", 0), 0u);
  EXPECT_NE(text.find("[VIDEO]\r\n"), std::string::npos);
  EXPECT_EQ(text.find("[JUKEBOX]"), std::string::npos);
  EXPECT_EQ(text.find("[PHOTO]"), std::string::npos);
  EXPECT_NE(result.err.find("Catalogue of disk LG is written down in a file:"), std::string::npos);
  CommandResult options = ravelin("options");
  // The stored options are the reverse of the choice: a folder left out of --folders gets 1, a
  // chosen one 0.
  EXPECT_NE(options.out.find("exportSkipJukebox=1\n"), std::string::npos);
  EXPECT_NE(options.out.find("exportSkipMedia=0\n"), std::string::npos);
  EXPECT_EQ(ravelin("export --folders MEDIA,MUSIC").status, 2);
}

}  // namespace
