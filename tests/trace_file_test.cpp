// The service-trace file: its dated name beside the executable, one trace line per
// line, and the message that names it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/main_view.h"
#include "base/trace.h"
#include "base/trace_file.h"
#include "platform/system.h"
#include "tests/support/engine_test.h"

namespace {

std::string gExecutable;

// A path that doesn't fit with its terminator is refused instead of being cut.
int testExecutablePath(char* out, size_t size) {
  if (gExecutable.size() >= size) return -1;
  snprintf(out, size, "%s", gExecutable.c_str());
  return 0;
}

int noExecutablePath(char*, size_t) {
  return -1;
}

// Fixed at 7 March 2009, 08:05:59. With second 59 a name rounded to the nearest minute would say
// 08_06, so the expected 08_05 shows that seconds are dropped.
void testClock(LocalTime* now) {
  *now = LocalTime{};
  now->year = 2009;
  now->month = 3;
  now->day = 7;
  now->hour = 8;
  now->minute = 5;
  now->second = 59;
}

std::string readAll(const std::string& path) {
  // Binary, so that line ends are compared exactly as written.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class TraceFileTest : public EngineTest {
 protected:
  // Path and clock are replaced after the base's own set-up, so that saveTraceFile works in the
  // test's folder and at a known minute.
  void SetUp() override {
    EngineTest::SetUp();
    folder_ = folder();
    gExecutable = folder_ + sys.separator + "ravelin.exe";
    sys.executablePath = testExecutablePath;
    sys.localTime = testClock;
  }

  std::string dumpPath() const {
    return folder_ + sys.separator + "2009_03_07_08_05_dump_for_oxbane.txt";
  }

  std::string folder_;
};

TEST_F(TraceFileTest, NameComesFromTheLocalTimeToTheMinute) {
  char base[128];
  traceFileBaseName(base, sizeof base);
  EXPECT_STREQ(base, "2009_03_07_08_05_dump_for_oxbane");
}

// The file holds each traced line followed by sys.lineEnd, and an empty line becomes a line end
// alone. Saving also opens a box that gives the file name without its folder.
TEST_F(TraceFileTest, SavedBesideTheExecutableLineByLine) {
  std::string path = dumpPath();
  traceLine(MainWindowTitle);
  traceLine("Find HDD from LG");
  traceLine("");
  traceLine("End of dump");
  ASSERT_EQ(saveTraceFile(), 0);
  std::string end = sys.lineEnd;
  EXPECT_EQ(readAll(path), std::string(MainWindowTitle) + end + "Find HDD from LG" + end + end +
                               "End of dump" + end);
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(fake::boxes[0].kind, BoxWarning);
  EXPECT_EQ(fake::boxes[0].caption, "Attention!");
  EXPECT_EQ(fake::boxes[0].text,
            "File name:\n2009_03_07_08_05_dump_for_oxbane.txt\n\n"
            "Please, compress a file any archiver available at you\n"
            "and send it for analysis Oxbane.\n\ne-mail:  dumps@ravelin.invalid");
}

TEST_F(TraceFileTest, AnExistingFileOfThatNameIsReplaced) {
  std::string path = dumpPath();
  // Longer than the new content, so leftovers would show if the file were overwritten without
  // being shortened.
  std::ofstream(path) << "an older and much longer dump of the same minute\n";
  traceLine("new");
  ASSERT_EQ(saveTraceFile(), 0);
  EXPECT_EQ(readAll(path), "new" + std::string(sys.lineEnd));
}

TEST_F(TraceFileTest, ErrorBoxTextsKeepTheirLinesInTheFile) {
  // An error box goes to the trace as one item of several lines.
  showError("first line", "second line");
  ASSERT_EQ(saveTraceFile(), 0);
  std::string end = sys.lineEnd;
  EXPECT_EQ(readAll(dumpPath()), "first line" + end + "second line" + end);
}

// No folder is known to write to, so saving fails silently: -1 and no message.
TEST_F(TraceFileTest, WithoutTheExecutablesPathNothingIsWrittenOrShown) {
  sys.executablePath = noExecutablePath;
  traceLine("lost");
  EXPECT_EQ(saveTraceFile(), -1);
  EXPECT_TRUE(fake::boxes.empty());
  EXPECT_FALSE(std::filesystem::exists(dumpPath()));
}

TEST_F(TraceFileTest, FolderTooLongForTheDatedNameCountsAsNoPath) {
  // A path of 1,000 characters leaves no room for the 36 of the dated name.
  std::string folder = folder_ + sys.separator;
  // The 12 are the closing separator and the eleven characters of the executable's name, which
  // brings the path to exactly 1000.
  folder += std::string(1000 - folder.size() - 12, 'x') + sys.separator;
  gExecutable = folder + "ravelin.exe";
  ASSERT_EQ(gExecutable.size(), 1000u);
  traceLine("lost");
  EXPECT_EQ(saveTraceFile(), -1);
  EXPECT_TRUE(fake::boxes.empty());
}

TEST_F(TraceFileTest, FileThatCannotBeCreatedIsReported) {
  // The folder named here is never made, so the path can be formed but the file can't be created.
  // Unlike an unknown path, this is shown in an error box with the full path.
  gExecutable = folder_ + sys.separator + "missing" + sys.separator + "ravelin.exe";
  std::string path =
      folder_ + sys.separator + "missing" + sys.separator + "2009_03_07_08_05_dump_for_oxbane.txt";
  EXPECT_EQ(saveTraceFile(), -1);
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(fake::boxes[0].kind, BoxError);
  EXPECT_EQ(fake::boxes[0].text, path + "\nError open file.");
}

}  // namespace
