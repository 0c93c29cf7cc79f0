// Scripted views for the tests: they record what the engine showed and answer as
// the test tells them.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "app/progress_dialogs.h"
#include "base/boxes.h"
#include "base/main_view.h"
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

// Progress dialogs: the kind and labels of the last one opened, what they showed, and
// what to do when the engine pumps messages (a test may press Abort there).
struct ProgressLog {
  int opened = 0;
  int closed = 0;
  ProgressKind kind = ProgressSingle;
  std::string abortLabel, remainingLabel, elapsedLabel;
  // Every state shown whose texts differ from the one before; the last one shown.
  std::vector<ProgressState> states;
  // How far the file's and the job's bars were filled at every state shown, 0 to 1.
  std::vector<std::pair<double, double>> fills;
  int pumps = 0;
  int abortAtPump = -1;                // the pump at which Abort is pressed and confirmed
  int pressAbortAtPump = -1;           // the pump at which Abort is pressed (the question follows)
  unsigned ticksPerPump = 0;           // the test clock moves on by this at every pump
  void (*atPump)(int pump) = nullptr;  // runs at every pump, with its index
  // The state shown last (an empty one before any).
  ProgressState shown() const { return states.empty() ? ProgressState{} : states.back(); }
  // The values a text of the state took in turn, each once until it changed; the empty
  // text (not shown yet) left out.
  std::vector<std::string> valuesOf(std::string (*text)(const ProgressState&)) const;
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

// The main window: what the engine told of the selection, the disk and the commands,
// the chosen files' lines made as the Windows program makes them, the title.
struct MainWindowLog {
  uint32_t chosenFiles = 0;
  uint64_t chosenBytes = 0;
  std::string countLine;
  std::string sizeLine;
  std::string groupNotice;
  std::string capacity;
  bool clearEnabled = false;
  std::map<MainCommands, bool> commands;  // the last state told of each group
  // Every change of the captions: Copy, Options, Quit, Clear, the catalogue's text.
  std::vector<std::vector<std::string>> captions;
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

void clear();

// True when some box's text contains the text.
bool shown(const std::string& text);
// The texts of every box shown, in order.
std::vector<std::string> boxTexts();
int countShown(const std::string& text);

}  // namespace fake
