// The ravelin command end to end: real images, real processes, printed results.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "tests/support/command.h"
#include "tests/support/drives.h"
#include "tests/support/image_builder.h"

namespace {

// Each test has its own folder with a plain image that holds no recorder disk. Every ravelin()
// call is a new process, so options pass from one call to the next only through the file at
// config_, which the fixture names but doesn't create.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = makeTestFolder(std::string("cli.") + info->name());
    pc_ = folder_ + "/pc.img";
    recorder_ = folder_ + "/recorder.img";
    config_ = folder_ + "/ravelin.conf";
    ASSERT_EQ(image::savePlainImage(pc_, 8u << 20), 0);
  }

  // The arguments reach the shell as they are, so global options such as --disk stand in front of
  // the command's name, and an empty string runs ravelin without a command.
  CommandResult ravelin(const std::string& arguments) {
    return runCommand(std::string(RAVELIN_BINARY) + " --config " + config_ + " " + arguments);
  }

  std::string folder_, pc_, recorder_, config_;
};

TEST_F(CliTest, InfoFindsTheRecorderOnDriveOne) {
  image::DiskImage disk = image::demoImage(image::Series::Other);
  ASSERT_EQ(disk.save(recorder_), 0);
  CommandResult result = ravelin("--disk " + pc_ + " --disk " + recorder_ + " info --json");
  ASSERT_EQ(result.status, 0) << result.err;
  nlohmann::json info = nlohmann::json::parse(result.out);
  // Drives are numbered from 0 in the order of the --disk options: the plain image is 0, the
  // recorder 1.
  EXPECT_EQ(info["drive"], 1);
  // The expected places come from the builder that laid out the image, so they follow any change
  // of the demo's geometry.
  EXPECT_EQ(info["fat1Start"], disk.fat1Start());
  EXPECT_EQ(info["fat1Sectors"], disk.geometry().fat1Sectors);
  EXPECT_EQ(info["fs1DataStart"], disk.fs1DataStart());
  EXPECT_EQ(info["fs1ClusterCount"], disk.fs1ClusterCount());
  EXPECT_EQ(info["fat2Start"], disk.fat2Start());
  EXPECT_EQ(info["fat2Sectors"], disk.geometry().fat2Sectors);
  EXPECT_EQ(info["fs2DataStart"], disk.fs2DataStart());
  EXPECT_EQ(info["fs2ClusterCount"], disk.fs2ClusterCount());
  EXPECT_EQ(info["fat2Found"], disk.fat2Start());
  EXPECT_EQ(info["rootNext"], 0);
  EXPECT_EQ(result.err, "");
}

// The text form of info, checked against its golden file (the drive's path put in).
TEST_F(CliTest, InfoTextIsTheGoldenOne) {
  ASSERT_EQ(image::demoImage(image::Series::Other).save(recorder_), 0);
  CommandResult text = ravelin("--disk " + pc_ + " --disk " + recorder_ + " info");
  ASSERT_EQ(text.status, 0) << text.err;
  std::string expected = readTextFile(std::string(GOLDEN_FOLDER) + "/info_demo.txt");
  // The golden file has the word RECORDER where the drive's path belongs, as that path depends on
  // the test's folder. Only its first occurrence is replaced.
  size_t at = expected.find("RECORDER");
  // Must come before the replace, which would throw on npos.
  ASSERT_NE(at, std::string::npos);
  expected.replace(at, 8, recorder_);
  EXPECT_EQ(text.out, expected);
}

// The plain image is the only drive. The error goes to stderr alone, and the status is 1, not the
// 2 of a usage error.
TEST_F(CliTest, InfoWithoutARecorderFailsWithMessage20) {
  CommandResult result = ravelin("--disk " + pc_ + " info");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Error\n  Hard disk from recorder LG not found.\n");
}

// Runs without any --disk, so the table must print with no drive given.
TEST_F(CliTest, MessagesReproduceTheEnglishTable) {
  CommandResult result = ravelin("messages --lang en");
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(result.out, readTextFile(std::string(GOLDEN_FOLDER) + "/messages_en.lng"));
}

TEST_F(CliTest, OptionsAreSavedAndShown) {
  CommandResult saved = ravelin("options sizeUnit=2 hideTitleFolders=1");
  ASSERT_EQ(saved.status, 0) << saved.err;
  // The file is 64 bytes long although only two options were named.
  EXPECT_EQ(std::filesystem::file_size(config_), 64u);
  CommandResult shown = ravelin("options");
  EXPECT_NE(shown.out.find("sizeUnit=2\n"), std::string::npos);
  EXPECT_NE(shown.out.find("hideTitleFolders=1\n"), std::string::npos);
  // An option that was not named shows as 0 beside the two saved ones.
  EXPECT_NE(shown.out.find("sortOrder=0\n"), std::string::npos);
}

TEST_F(CliTest, SetAppliesForOneRunOnly) {
  CommandResult shown = ravelin("--set sortOrder=1 options");
  EXPECT_NE(shown.out.find("sortOrder=1\n"), std::string::npos);
  // The run has shown the changed value, yet it must not have created the options file.
  EXPECT_FALSE(std::filesystem::exists(config_));
}

// In turn: a value that is refused, an unknown option, --set without a value, an unknown command
// and no command at all. Asking for help is no error.
TEST_F(CliTest, UsageErrorsExitWithTwo) {
  EXPECT_EQ(ravelin("options sizeUnit=9").status, 2);
  EXPECT_EQ(ravelin("options colour=1").status, 2);
  EXPECT_EQ(ravelin("--set sizeUnit info").status, 2);
  EXPECT_EQ(ravelin("frobnicate").status, 2);
  EXPECT_EQ(ravelin("").status, 2);
  EXPECT_EQ(ravelin("info --help").status, 0);
}

TEST_F(CliTest, TraceWritesTheDumpFile) {
  ASSERT_EQ(image::demoImage(image::Series::RH200).save(recorder_), 0);
  std::string dump = folder_ + "/dump.txt";
  CommandResult result = ravelin("--disk " + pc_ + " --disk " + recorder_ + " trace --out " + dump);
  ASSERT_EQ(result.status, 0) << result.err;
  std::string text = readTextFile(dump);
  // The dump must begin with this text: the drives are tried in the order given, and the plain
  // image is turned down before the recorder is found. Position 0 makes rfind a test of the start
  // only.
  EXPECT_EQ(text.rfind("Find HDD from LG\n" + pc_ + "\nNo HDD from LG\n" + recorder_ +
                           "\nHDD from LG found\nSector 63\n",
                       0),
            0u);
  EXPECT_NE(text.find("Load FAT 1 (sector 95, size (sectors) 8)\n"), std::string::npos);
  EXPECT_NE(text.find("\nEnd of dump\n"), std::string::npos);
  // The message on stderr gives the file's name without its folder, though --out was given the
  // whole path.
  EXPECT_NE(result.err.find("File name:\n  dump.txt\n"), std::string::npos);
}

}  // namespace
