// Scripted views for the tests: they record what the engine showed and answer as
// the test tells them.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "base/boxes.h"
#include "base/main_window.h"
#include "base/progress.h"
#include "copy/existing_files.h"
#include "copy/target_checks.h"

namespace fake {

struct Box {
  BoxKind kind;
  std::string caption;
  std::string text;
};

// Every box shown since the last clear, and the answers the next questions get
// (No when none is left).
extern std::vector<Box> boxes;
extern std::deque<int> answers;

// Progress dialogs: texts by control, bar fills, and what to do when the engine pumps
// messages (a test may press Abort there).
struct ProgressLog {
  int opened = 0;
  int closed = 0;
  bool isDouble = false;
  std::vector<std::pair<int, std::string>> texts;
  std::vector<std::pair<int, int>> fills;
  int pumps = 0;
  int abortAtPump = -1;                // the pump at which Abort is pressed and confirmed
  int pressAbortAtPump = -1;           // the pump at which Abort is pressed (the question follows)
  unsigned ticksPerPump = 0;           // the test clock moves on by this at every pump
  void (*atPump)(int pump) = nullptr;  // runs at every pump, with its index
};
extern ProgressLog progress;

// What the system was told of long work: every begin's reason, and the ends.
struct WorkLog {
  std::vector<std::string> begun;
  int ended = 0;
};
extern WorkLog work;
const WorkView* workView();

// Test clock: sys.tickCount returns this.
extern unsigned ticks;

const BoxesView* boxesView();
const ProgressView* progressView();

// The main window: which controls are enabled, their texts, the title.
struct MainWindowLog {
  std::map<int, bool> enabled;
  std::map<int, std::string> texts;
  bool minimized = false;
  std::string title;
  int repaints = 0;
  std::vector<bool> waitCursor;  // every cursor change: true the wait cursor
};
extern MainWindowLog mainWindow;
const MainWindowView* mainWindowView();

// The save-file, browse-for-folder and not-enough-space dialogs. A dialog without a
// scripted answer left is cancelled (answered No).
struct SaveRequestSeen {
  std::string title;
  std::string folder;
  std::string name;
  std::vector<std::string> filter;
  SavePanel panel = SaveWithoutPanel;
  bool askBeforeReplacing = false;
};
struct TargetDialogsLog {
  std::deque<std::string> savePaths;  // "" cancels
  std::vector<SaveRequestSeen> saveRequests;
  std::deque<std::string> folders;  // "" cancels
  std::vector<std::string> browseTitles;
  std::vector<std::string> browseStarts;  // the last folder each browse opened on
  std::deque<int> spaceAnswers;
  std::vector<std::pair<uint64_t, uint64_t>> spaceShown;  // available, required
};
extern TargetDialogsLog targets;
const TargetDialogsView* targetDialogsView();

// The replace-file and existing-file dialogs. Without an answer left: Cancel copying.
struct ExistingDialogsLog {
  std::deque<int> replaceAnswers;
  std::vector<std::string> replaceShown;
  std::deque<int> existingAnswers;
  std::vector<std::string> existingShown;
  std::vector<ExistingDetails> details;
  unsigned waitTicks = 0;  // the test clock moves on by this while a dialog is open
};
extern ExistingDialogsLog existing;
const ExistingFilesView* existingFilesView();

// The text last set for a control of the progress dialog.
std::string progressText(int control);

void clear();

// True when some box's text contains the text.
bool shown(const std::string& text);
// The texts of every box shown, in order.
std::vector<std::string> boxTexts();
int countShown(const std::string& text);

}  // namespace fake
