// ravelin copy --join and --manifest end to end on the demo disk: a title folder as one
// file of its parts, its name and date; a manifest that sha256sum -c accepts in the
// target folder, and that finds a changed byte.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/command.h"
#include "tests/support/drives.h"
#include "tests/support/image_builder.h"

namespace {

// Copies from the demo disk with --join and --manifest and checks the results by content, date and
// the system's sha256sum. SetUp saves the image and then lists it once as JSON, filling a map from
// item name to tree path that the tests use to name what they copy. The join test first copies the
// title as separate parts and takes their concatenation as the reference for each joined copy. The
// manifest test checks a fresh copy, damages one byte and checks again, so its steps depend on
// their order.
const char TitleName[] = "0803152100 Film night [3]";
// The joined file takes the folder's name without the part count in brackets.
const char JoinedName[] = "0803152100 Film night.vro";

class CliCopyOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = makeTestFolder(std::string("cli-copy-options.") + info->name());
    recorder_ = folder_ + "/recorder.img";
    target_ = folder_ + "/pc";
    ASSERT_EQ(image::demoImage(image::Series::Other).save(recorder_), 0);
    CommandResult list = ravelin("list --json");
    ASSERT_EQ(list.status, 0) << list.err;
    // Should two items share a name, the later one in the listing replaces the earlier.
    for (const auto& item : nlohmann::json::parse(list.out))
      paths_[item["name"]] = item["path"];
  }

  CommandResult ravelin(const std::string& arguments) const {
    return runCommand(std::string(RAVELIN_BINARY) + " --config " + folder_ + "/ravelin.conf" +
                      " --disk " + recorder_ + " " + arguments);
  }
  // The quotes keep the shell from splitting names at their spaces or treating the brackets as a
  // pattern.
  std::string item(const std::string& name) { return "'" + paths_[name] + "'"; }

  // A file that can't be opened reads as an empty string, so a comparison of two files means
  // something only once the size of one is known.
  static std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }

  std::string folder_, recorder_, target_;
  std::map<std::string, std::string> paths_;
};

TEST_F(CliCopyOptionsTest, JoinedTitleIsItsThreePartsOneAfterTheOther) {
  CommandResult parts = ravelin("copy --to " + folder_ + "/parts " + item(TitleName));
  ASSERT_EQ(parts.status, 0) << parts.err;
  std::string concatenated;
  for (const char* part : {".001.vro", ".002.vro", ".003.vro"}) {
    concatenated +=
        readFile(folder_ + "/parts/" + TitleName + "/0803152100 Film night" + std::string(part));
  }
  // The sum is 2276960, the byte count the joined copy has to report below. It also rules out a
  // missing part, which would have added nothing.
  ASSERT_EQ(concatenated.size(), 1048576u + 528384u + 700000u);

  CommandResult joined = ravelin("copy --join --to " + target_ + " " + item(TitleName));
  ASSERT_EQ(joined.status, 0) << joined.err;
  EXPECT_EQ(joined.out, "Done: 1 file copied (2276960 bytes), 0 skipped, to " + target_ + "\n");
  std::string path = target_ + "/" + JoinedName;
  // Dated with the recording's start, 15 March 2008 21:00:00 local time.
  struct tm local = {};
  // struct tm counts years from 1900 and months from 0, so 2008 is 108 and March is 2. With
  // tm_isdst at -1, mktime works out itself whether summer time applies.
  local.tm_year = 2008 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 15;
  local.tm_hour = 21;
  local.tm_isdst = -1;
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, mktime(&local));
  // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes of binary data.
  EXPECT_TRUE(readFile(path) == concatenated);
  EXPECT_FALSE(std::filesystem::exists(target_ + "/" + TitleName));

  // In a folder copy, and chosen with another item.
  CommandResult media = ravelin("copy --join --to " + folder_ + "/media MEDIA");
  ASSERT_EQ(media.status, 0) << media.err;
  EXPECT_TRUE(readFile(folder_ + "/media/MEDIA/" + JoinedName) == concatenated);
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/media/MEDIA/" + TitleName));
  CommandResult chosen = ravelin("copy --join --to " + folder_ + "/chosen " + item(TitleName) +
                                 " " + item("0803141930 News.vro"));
  ASSERT_EQ(chosen.status, 0) << chosen.err;
  EXPECT_TRUE(readFile(folder_ + "/chosen/" + JoinedName) == concatenated);
  EXPECT_TRUE(std::filesystem::exists(folder_ + "/chosen/0803141930 News.vro"));
}

TEST_F(CliCopyOptionsTest, ManifestIsCheckedBySha256sumAndFindsAChangedByte) {
  std::string manifest = folder_ + "/SHA256SUMS";
  CommandResult copy =
      ravelin("copy --join --manifest " + manifest + " --to " + target_ + " MEDIA");
  ASSERT_EQ(copy.status, 0) << copy.err;
  EXPECT_NE(copy.out.find("Manifest: 3 files in " + manifest + "\n"), std::string::npos)
      << copy.out;
  std::string text = readFile(manifest);
  // In the sha256sum format two spaces stand between the digest and the path, which here is
  // relative to the target folder.
  EXPECT_NE(text.find("  MEDIA/" + std::string(JoinedName) + "\n"), std::string::npos) << text;
  // The paths in the manifest resolve only from inside the target folder, hence the cd. The
  // manifest lies outside it and is named by its full path.
  CommandResult check = runCommand("cd " + target_ + " && sha256sum -c " + manifest);
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_NE(check.out.find("MEDIA/0803141930 News.vro: OK"), std::string::npos) << check.out;

  // One byte changed in the middle of the joined file.
  std::string joined = target_ + "/MEDIA/" + JoinedName;
  {
    // Opening for both reading and writing keeps the contents, where writing alone would truncate
    // the file. The block closes the stream, so the change is on disk before sha256sum runs again.
    std::fstream file(joined, std::ios::in | std::ios::out | std::ios::binary);
    // Offset 1200000 lies in the second part, which covers 1048576 to 1576959, so the damage is
    // past the first join.
    file.seekg(1200000);
    char byte = 0;
    file.read(&byte, 1);
    // Reading moved the position on by one, so it has to be set back for the write to hit the same
    // byte.
    file.seekp(1200000);
    byte = static_cast<char>(byte ^ 1);
    file.write(&byte, 1);
  }
  check = runCommand("cd " + target_ + " && sha256sum -c " + manifest);
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("MEDIA/" + std::string(JoinedName) + ": FAILED"), std::string::npos)
      << check.out;

  // A single file's path is relative to the folder it is saved in.
  std::string single = folder_ + "/single.sums";
  copy = ravelin("copy --manifest " + single + " --to " + target_ + "/one.vro " +
                 item("0803161845 Concert.vro"));
  ASSERT_EQ(copy.status, 0) << copy.err;
  // A SHA-256 digest is 64 hex digits, so the rest of the text is the separator and the name. The
  // exact match also shows that the manifest has a single line.
  EXPECT_EQ(readFile(single).substr(64), "  one.vro\n");
  check = runCommand("cd " + target_ + " && sha256sum -c " + single);
  EXPECT_EQ(check.status, 0) << check.out << check.err;
}

}  // namespace
