// Scripted views for the tests: they record what the engine showed and answer as
// the test tells them.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "copy/progress.h"
#include "shell/boxes.h"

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
  int abortAtPump = -1;  // the pump at which Abort is pressed and confirmed
};
extern ProgressLog progress;

// Test clock: sys.tickCount returns this.
extern unsigned ticks;

const BoxesView* boxesView();
const ProgressView* progressView();

// The text last set for a control of the progress dialog.
std::string progressText(int control);

void clear();

// True when some box's text contains the text.
bool shown(const std::string& text);
int countShown(const std::string& text);

}  // namespace fake
