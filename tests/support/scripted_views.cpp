#include "tests/support/scripted_views.h"

namespace fake {

std::vector<Box> boxes;
std::deque<int> answers;
ProgressLog progress;
unsigned ticks = 0;

namespace {

int showBox(BoxKind kind, const char* caption, const char* text) {
  boxes.push_back({kind, caption, text});
  if (kind != BoxQuestion) return 1;
  if (answers.empty()) return AnswerNo;
  int answer = answers.front();
  answers.pop_front();
  return answer;
}

int openProgress(bool isDouble) {
  ++progress.opened;
  progress.isDouble = isDouble;
  return 0;
}
void closeProgress() {
  ++progress.closed;
}
void setText(int control, const char* text) {
  progress.texts.emplace_back(control, text);
}
void barExtent(int, int* left, int* right) {
  *left = 0;
  *right = 599;
}
void fillBar(int bar, int right) {
  progress.fills.emplace_back(bar, right);
}
void clearBar(int) {}
void pump() {
  if (progress.pumps++ == progress.abortAtPump) progressAbortConfirmed();
}

const BoxesView gBoxes = {showBox};
const ProgressView gProgress = {openProgress, closeProgress, setText, barExtent,
                                fillBar,      clearBar,      pump};

}  // namespace

const BoxesView* boxesView() {
  return &gBoxes;
}
const ProgressView* progressView() {
  return &gProgress;
}

std::string progressText(int control) {
  for (auto it = progress.texts.rbegin(); it != progress.texts.rend(); ++it) {
    if (it->first == control) return it->second;
  }
  return std::string();
}

void clear() {
  boxes.clear();
  answers.clear();
  progress = ProgressLog{};
  ticks = 0;
}

bool shown(const std::string& text) {
  return countShown(text) > 0;
}

int countShown(const std::string& text) {
  int count = 0;
  for (const Box& box : boxes) {
    if (box.text.find(text) != std::string::npos) ++count;
  }
  return count;
}

}  // namespace fake
