// mkimage end to end: the demo disk and its MME.DB in a chosen layout.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/command.h"
#include "tests/support/drives.h"
#include "tests/support/image_builder.h"
#include "tests/support/mmedb_builder.h"

namespace {

std::string mkimage(const std::string& arguments) {
  return std::string(MKIMAGE_BINARY) + " " + arguments;
}

TEST(CliMkimageTest, WritesTheDemoDatabaseInEachLayout) {
  std::string folder = makeTestFolder("cli.mkimage");
  for (int layout : {0, 3, 5}) {
    std::string path = folder + "/MME" + std::to_string(layout) + ".DB";
    CommandResult result =
        runCommand(mkimage("mmedb " + path + " --layout " + std::to_string(layout)));
    ASSERT_EQ(result.status, 0) << result.err;
    std::string written = readTextFile(path);
    std::vector<uint8_t> expected = mmedb::build(mmedb::demoDatabase(layout));
    EXPECT_EQ(written, std::string(expected.begin(), expected.end())) << layout;
  }
  // The demo disk carries the same database; the layout must exist.
  std::string disk = folder + "/demo.img";
  ASSERT_EQ(runCommand(mkimage("demo " + disk + " --layout 4")).status, 0);
  EXPECT_GT(std::filesystem::file_size(disk), 0u);
  EXPECT_NE(runCommand(mkimage("demo " + disk + " --layout 6")).status, 0);
  EXPECT_NE(runCommand(mkimage("mmedb " + folder + "/x.DB --layout -1")).status, 0);
}

}  // namespace
