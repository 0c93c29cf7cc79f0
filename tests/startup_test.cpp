// Start-up and shutdown: the order of the steps, the second-copy question, what each
// failed step shows and whether the program goes on, the no-disk state, and a
// shutdown that may run twice.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/startup.h"
#include "base/boxes.h"
#include "base/messages.h"
#include "catalogue/node_store.h"
#include "catalogue/recording_db.h"
#include "disk/recorder_disk.h"
#include "platform/system.h"
#include "tests/support/engine_test.h"

namespace {

// What the fake window steps were asked, and what they answer.
struct Steps {
  // Each fake step adds its name here, so one comparison checks both the order and where the start
  // stopped.
  std::vector<std::string> calls;
  // The defaults from here on are the answers of a start without trouble; a test changes only the
  // one it is about.
  bool anotherCopy = false;
  int brush = 0;
  int window = 0;
  bool systemSupported = true;
  int rights = RightsGranted;
  int serviceWindows = 0;
};
// Global because the lambdas in gView capture nothing and have no other way to reach it.
Steps gSteps;
std::string gConfigPath;

// Reports success but names a path where these tests put no file, so the start runs without a
// configuration file.
int missingConfig(char* out, size_t size, bool) {
  snprintf(out, size, "%s", gConfigPath.c_str());
  return 0;
}

// The functions are matched to StartupView's fields by position, so a new or moved field there
// needs the same change here.
const StartupView gView = {
    [] {
      gSteps.calls.push_back("mark");
      return gSteps.anotherCopy;
    },
    [] { gSteps.calls.push_back("drop mark"); },
    [] { gSteps.calls.push_back("dialog icon"); },
    [] { gSteps.calls.push_back("common controls"); },
    [] {
      gSteps.calls.push_back("brush");
      return gSteps.brush;
    },
    [] {
      gSteps.calls.push_back("main window");
      return gSteps.window;
    },
    [] {
      gSteps.calls.push_back("system");
      return gSteps.systemSupported;
    },
    [] {
      gSteps.calls.push_back("rights");
      return gSteps.rights;
    },
    [] {
      gSteps.calls.push_back("service windows");
      return gSteps.serviceWindows;
    },
    [] { gSteps.calls.push_back("release"); },
    [] { gSteps.calls.push_back("quit"); },
};

class StartupTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The steps are global, so the calls and answers of the previous test would otherwise carry
    // over.
    gSteps = Steps{};
    gConfigPath = folder() + "/none.conf";
    sys.configPath = missingConfig;
    setStartupView(&gView);
    setMainWindowView(fake::mainWindowView());
  }
  void TearDown() override {
    // The views are taken off in the reverse order of SetUp, before the base fixture is torn down.
    setMainWindowView(nullptr);
    setStartupView(nullptr);
    EngineTest::TearDown();
  }
};

// Dropping the mark, release and quit are absent on purpose: comparing the whole list also proves
// that a good start calls none of them.
const std::vector<std::string> gAllSteps = {
    "mark",        "dialog icon", "common controls", "brush",
    "main window", "system",      "rights",          "service windows",
};

TEST_F(StartupTest, StepsRunInOrderAndTheTitleOpensTheTrace) {
  saveDrive(0, image::demoImage(image::Series::Other));
  attach(1);
  ASSERT_EQ(startProgram(), 0);
  EXPECT_EQ(gSteps.calls, gAllSteps);
  ASSERT_FALSE(traceLines().empty());
  EXPECT_EQ(traceLines()[0], MainWindowTitle);
  EXPECT_FALSE(noDisk);
  EXPECT_TRUE(mainMayClose);
  // The disk's commands given, none taken away.
  EXPECT_EQ(fake::mainWindow.commands, (std::map<MainCommands, bool>{{CommandsOfDisk, true}}));
  EXPECT_GT(nodeStore.count, 2u);
  EXPECT_TRUE(fake::boxes.empty());
}

TEST_F(StartupTest, WithoutARecorderDiskTheProgramRunsWithTheTreeAndCopyDisabled) {
  savePlainDrive(0);
  attach(1);
  // A missing recorder disk is not a failed step: the start returns 0 after one box and sets
  // noDisk.
  ASSERT_EQ(startProgram(), 0);
  EXPECT_TRUE(noDisk);
  EXPECT_EQ(fake::boxTexts(), std::vector<std::string>{messageText(MsgDiskNotFound)});
  // The tree, Copy and the catalogue's text taken away; Options and Quit work.
  EXPECT_EQ(fake::mainWindow.commands, (std::map<MainCommands, bool>{{CommandsOfDisk, false}}));
}

TEST_F(StartupTest, SecondCopyAsksAndNoEndsIt) {
  gSteps.anotherCopy = true;
  attach(0);
  EXPECT_EQ(startProgram(), -1);
  // The mark comes before the question, so a declined copy has to drop it again, and no other step
  // may have run.
  EXPECT_EQ(gSteps.calls, (std::vector<std::string>{"mark", "drop mark"}));
  ASSERT_EQ(fake::boxes.size(), 1u);
  EXPECT_EQ(fake::boxes[0].kind, BoxQuestion);
  EXPECT_EQ(fake::boxes[0].text, std::string(MainWindowTitle) + "\n" +
                                     messageText(MsgAlreadyRunning) + "\n\n" +
                                     messageText(MsgStartAnotherCopy));
}

TEST_F(StartupTest, SecondCopyAnsweredYesStartsInFull) {
  gSteps.anotherCopy = true;
  fake::answers.push_back(AnswerYes);
  attach(0);
  EXPECT_EQ(startProgram(), 0);
  // After Yes the mark is kept; a "drop mark" in the list would make it differ.
  EXPECT_EQ(gSteps.calls, gAllSteps);
}

// A failing step ends the start with its own message, or none, and runs nothing after it.
TEST_F(StartupTest, FailedStepsEndTheStart) {
  struct Case {
    const char* name;
    void (*fail)();
    std::vector<std::string> box;  // the lines of the one error box, empty for none
    const char* lastStep;
  };
  // The window step fails in two ways: StartupFontFailed shows a box, -1 shows none. The two
  // rights failures with a code share one message and differ only in their second line.
  const Case cases[] = {
      {"brush", [] { gSteps.brush = -1; }, {messageText(MsgBrushFailed)}, "brush"},
      {"font",
       [] { gSteps.window = StartupFontFailed; },
       {messageText(MsgFontFailed)},
       "main window"},
      {"window", [] { gSteps.window = -1; }, {}, "main window"},
      {"system",
       [] { gSteps.systemSupported = false; },
       {messageText(MsgWindows9xUnsupported)},
       "system"},
      {"token",
       [] { gSteps.rights = RightsNoToken; },
       {messageText(MsgRightsCheckError), "(code -10)"},
       "rights"},
      {"privilege name",
       [] { gSteps.rights = RightsNoPrivilegeName; },
       {messageText(MsgRightsCheckError), "(code -11)"},
       "rights"},
      {"privilege",
       [] { gSteps.rights = RightsNotGranted; },
       {messageText(MsgNoAdminRights)},
       "rights"},
      {"service windows", [] { gSteps.serviceWindows = -1; }, {}, "service windows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gSteps = Steps{};
    fake::clear();
    // Must follow the reset of gSteps, which would wipe out the answer set here. The boxes are
    // cleared as well because all cases share one fixture.
    c.fail();
    EXPECT_EQ(startProgram(), -1);
    // The failing step being the last call proves that nothing ran after it.
    EXPECT_EQ(gSteps.calls.back(), c.lastStep);
    if (c.box.empty()) {
      EXPECT_TRUE(fake::boxes.empty());
    } else {
      // The lines are joined with a line break and none in front, so the token case expects its
      // message, a break and "(code -10)".
      std::string text;
      for (const std::string& line : c.box)
        text += (text.empty() ? "" : "\n") + line;
      EXPECT_EQ(fake::boxTexts(), std::vector<std::string>{text});
    }
  }
}

TEST_F(StartupTest, ShutdownReleasesEverythingOnceAndMayRunTwice) {
  saveDrive(0, image::demoImage(image::Series::Other));
  attach(1);
  ASSERT_EQ(startProgram(), 0);
  // Checked before the shutdown, so that the empty values afterwards prove a release and not
  // something that was never opened.
  ASSERT_NE(recorderDisk.device, NoHandle);
  ASSERT_NE(recordingTable.entries, nullptr);
  // Drops the calls of the start, leaving only those of the shutdown to compare.
  gSteps.calls.clear();
  shutdownProgram();
  EXPECT_EQ(recorderDisk.device, NoHandle);
  EXPECT_EQ(recorderDisk.fat1.bytes, nullptr);
  EXPECT_EQ(recorderDisk.fat2.loaded, false);
  EXPECT_EQ(nodeStore.nodes, nullptr);
  EXPECT_EQ(recordingTable.entries, nullptr);
  EXPECT_EQ(gSteps.calls, (std::vector<std::string>{"release", "quit"}));
  // The second run finds everything already given back and must not call release or quit again, so
  // the list stays at two.
  shutdownProgram();
  EXPECT_EQ(gSteps.calls, (std::vector<std::string>{"release", "quit"}));
  EXPECT_TRUE(fake::boxes.empty());
}

}  // namespace
