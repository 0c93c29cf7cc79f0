#include "tests/support/scripted_views.h"

#include <cstring>

namespace fake {

std::vector<Box> boxes;
std::deque<int> answers;
ProgressLog progress;
WorkLog work;
unsigned ticks = 0;
MainWindowLog mainWindow;
TargetDialogsLog targets;
ExistingDialogsLog existing;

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
  ticks += progress.ticksPerPump;
  int pumpIndex = progress.pumps++;
  if (pumpIndex == progress.abortAtPump) progressAbortConfirmed();
  if (pumpIndex == progress.pressAbortAtPump) progressAbortPressed();
  if (progress.atPump) progress.atPump(pumpIndex);
}

void enableControl(int id, bool on) {
  mainWindow.enabled[id] = on;
}
void setControlText(int id, const char* text) {
  mainWindow.texts[id] = text;
}
bool isMinimized() {
  return mainWindow.minimized;
}
void setTitle(const char* text) {
  mainWindow.title = text;
}
void repaint() {
  ++mainWindow.repaints;
}
void setWaitCursor(bool wait) {
  mainWindow.waitCursor.push_back(wait);
}

int saveFile(const SaveFileRequest& request, char* path, size_t size) {
  SaveRequestSeen seen{request.title, request.folder, request.name, {}};
  for (const char* p = request.filter; *p; p += strlen(p) + 1)
    seen.filter.emplace_back(p);
  seen.panel = request.panel;
  seen.askBeforeReplacing = request.askBeforeReplacing;
  targets.saveRequests.push_back(seen);
  if (targets.savePaths.empty()) return -1;
  std::string answer = targets.savePaths.front();
  targets.savePaths.pop_front();
  if (answer.empty()) return -1;
  if (answer.size() >= size) return SaveFilePathTooLong;
  memcpy(path, answer.c_str(), answer.size() + 1);
  return 0;
}
int browseFolder(const char* title, const char* lastFolder, char* out, size_t size) {
  targets.browseTitles.emplace_back(title);
  targets.browseStarts.emplace_back(lastFolder);
  if (targets.folders.empty()) return -1;
  std::string answer = targets.folders.front();
  targets.folders.pop_front();
  if (answer.empty() || answer.size() >= size) return -1;
  memcpy(out, answer.c_str(), answer.size() + 1);
  return 0;
}
int notEnoughSpace(uint64_t available, uint64_t required) {
  targets.spaceShown.emplace_back(available, required);
  if (targets.spaceAnswers.empty()) return SpaceAnswerNo;
  int answer = targets.spaceAnswers.front();
  targets.spaceAnswers.pop_front();
  return answer;
}

int replaceFile(const char* path) {
  existing.replaceShown.emplace_back(path);
  ticks += existing.waitTicks;
  if (existing.replaceAnswers.empty()) return ReplaceCancel;
  int answer = existing.replaceAnswers.front();
  existing.replaceAnswers.pop_front();
  return answer;
}
int existingFile(const char* path, const ExistingDetails& details) {
  existing.existingShown.emplace_back(path);
  existing.details.push_back(details);
  ticks += existing.waitTicks;
  if (existing.existingAnswers.empty()) return ExistingCancel;
  int answer = existing.existingAnswers.front();
  existing.existingAnswers.pop_front();
  return answer;
}

const BoxesView gBoxes = {showBox};
const ProgressView gProgress = {openProgress, closeProgress, setText, barExtent,
                                fillBar,      clearBar,      pump};
const MainWindowView gMainWindow = {enableControl, setControlText, isMinimized,
                                    setTitle,      repaint,        setWaitCursor};
const TargetDialogsView gTargets = {saveFile, browseFolder, notEnoughSpace};
const ExistingFilesView gExisting = {replaceFile, existingFile};

}  // namespace

const BoxesView* boxesView() {
  return &gBoxes;
}
void beginWork(const char* reason) {
  work.begun.push_back(reason);
}
void endWork() {
  ++work.ended;
}
const WorkView gWork = {beginWork, endWork};
const WorkView* workView() {
  return &gWork;
}

const ProgressView* progressView() {
  return &gProgress;
}
const MainWindowView* mainWindowView() {
  return &gMainWindow;
}
const TargetDialogsView* targetDialogsView() {
  return &gTargets;
}
const ExistingFilesView* existingFilesView() {
  return &gExisting;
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
  work = WorkLog{};
  ticks = 0;
  mainWindow = MainWindowLog{};
  targets = TargetDialogsLog{};
  existing = ExistingDialogsLog{};
}

std::vector<std::string> boxTexts() {
  std::vector<std::string> texts;
  for (const Box& box : boxes)
    texts.push_back(box.text);
  return texts;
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
