/*
 * Brings the engine's global state to the same starting point before each test and clears it again
 * afterwards. Set-up first renews the system table, then installs the fake clock and the scripted
 * views, and only then resets the engine and sets the options. The helpers write disk images and
 * open them through the engine's own search and loading functions, and read back what was traced.
 */
#include "tests/support/engine_test.h"

#include <cstring>

#include "app/engine_reset.h"
#include "app/main_window.h"
#include "app/progress_dialogs.h"
#include "app/recovery_view.h"
#include "base/boxes.h"
#include "base/messages.h"
#include "base/shell_open.h"
#include "base/trace.h"
#include "base/trace_list.h"
#include "catalogue/directory_scan.h"
#include "catalogue/memory_tree.h"
#include "catalogue/node_store.h"
#include "catalogue/recording_db.h"
#include "catalogue/selection.h"
#include "disk/fat.h"
#include "disk/recorder_disk.h"
#include "platform/system.h"
#include "settings/settings.h"

namespace {

uint32_t fakeTicks() {
  return fake::ticks;
}

// The engine as a start of the program finds it, with the tests' own tree in memory.
void resetForTest() {
  // The tree control goes back to the default before the items are deleted, so that the deletion
  // empties that tree and not one a test had set.
  setTreeControl(nullptr);
  failMemoryTreeAfter(-1);
  tree().deleteItem(NoItem);
  setPleaseWaitView(nullptr);
  resetEngine();
}

}  // namespace

void EngineTest::SetUp() {
  initSystem();
  // Must follow initSystem(), which would put the real clock back. Time then moves only when a
  // test changes the fake ticks.
  sys.tickCount = fakeTicks;
  fake::clear();
  setBoxesView(fake::boxesView());
  setProgressView(fake::progressView());
  setWorkView(fake::workView());
  clearTraceList();
  setTraceView(traceListView());
  resetForTest();
  setShellOpenView(nullptr);
  noDisk = false;
  mainMayClose = true;
  memset(&settings, 0, sizeof settings);
  settings.language = 1;
  languageFile[0] = 0;
  selectCatalogue(CatalogueEnglish);
}

void EngineTest::TearDown() {
  // Runs while the test's system table and trace view are still in place; the trace it may add to
  // is cleared after it.
  resetForTest();
  setTraceView(nullptr);
  clearTraceList();
  // Comes last and drops whatever functions the test put into the system table.
  initSystem();
}

std::vector<std::string> EngineTest::traceLines() {
  std::vector<std::string> lines;
  const TraceView* view = traceListView();
  for (int i = 0; i < view->lineCount(); ++i)
    lines.emplace_back(view->lineAt(i));
  return lines;
}

bool EngineTest::traced(const std::string& line) {
  for (const std::string& text : traceLines()) {
    if (text == line) return true;
  }
  return false;
}

void EngineTest::saveDrive(int index, const image::DiskImage& disk) {
  ASSERT_EQ(disk.save(testDrivePath(index)), 0);
}

void EngineTest::openDisk(const image::DiskImage& disk, bool withDatabase) {
  saveDrive(0, disk);
  attach(1);
  // Each step needs the one before it. A failed ASSERT leaves only this function, so the test
  // itself runs on unless it checks for fatal failures.
  ASSERT_EQ(findRecorderDisk(), 0);
  ASSERT_EQ(loadFat1(), 0);
  ASSERT_EQ(loadFat2(), 0);
  if (withDatabase) {
    ASSERT_EQ(loadRecordingDatabase(), 0);
  }
  fake::boxes.clear();
}

void EngineTest::savePlainDrive(int index) {
  ASSERT_EQ(image::savePlainImage(testDrivePath(index), 8u << 20), 0);
}

std::string EngineTest::folder() {
  // Null outside a running test, so folder() can be called only from a test, its set-up or its
  // tear-down.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // The name is the same throughout a test, and the folder is emptied when made: call this once
  // and keep the path.
  return makeTestFolder(std::string(info->test_suite_name()) + "." + info->name());
}

void EngineTest::useStoredNames() {
  settings.nameVariant = 1;
  settings.keepStrExtension = 1;
  settings.keepPartNumberInFront = 1;
}

std::string EngineTest::messageLines(std::initializer_list<int> messages) {
  std::string text;
  for (int message : messages) {
    if (!text.empty()) text += "\n";
    text += messageText(message);
  }
  return text;
}
