/*
 * Stands in for the engine's dialogs and main window: calls are written to global logs, and a
 * dialog that needs an answer takes the next one the test has queued, or a default when none is
 * left. The functions are gathered in tables, which the view getters hand out. Logs, queues and
 * the test clock are shared by the whole process, so without a clear between tests the boxes and
 * unused answers of one reach the next.
 */
#include "tests/support/scripted_views.h"

#include <cstring>

#include "catalogue/selection.h"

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
  // Only a question uses up an answer; other kinds return 1 and leave the queue alone.
  if (kind != BoxQuestion) return 1;
  if (answers.empty()) return AnswerNo;
  int answer = answers.front();
  answers.pop_front();
  return answer;
}

int openProgress(ProgressKind kind, const ProgressLabels& labels) {
  ++progress.opened;
  progress.kind = kind;
  progress.abortLabel = labels.abort;
  progress.remainingLabel = labels.remaining;
  progress.elapsedLabel = labels.elapsed;
  return 0;
}
void closeProgress() {
  ++progress.closed;
}
bool sameTexts(const ProgressLine& a, const ProgressLine& b) {
  return a.text == b.text && a.percent == b.percent && a.elapsed == b.elapsed &&
         a.remaining == b.remaining && a.begun == b.begun;
}
// A state whose texts are those of the one before takes its place: long work keeps
// the log small.
void showProgress(const ProgressState& state) {
  // Noted before states are merged, so there is one entry per call: three calls with equal texts
  // at 0.1, 0.2 and 0.3 leave three fills but one state, the last.
  progress.fills.emplace_back(state.file.fraction(), state.job.fraction());
  if (!progress.states.empty()) {
    ProgressState& last = progress.states.back();
    if (last.kind == state.kind && sameTexts(last.file, state.file) &&
        sameTexts(last.job, state.job) && last.speed == state.speed && last.area == state.area &&
        last.phase == state.phase && last.rescued == state.rescued && last.bad == state.bad &&
        last.rate == state.rate) {
      // Replaced and not just ignored, so that shown() gives the newest fractions.
      last = state;
      return;
    }
  }
  progress.states.push_back(state);
}
void pump() {
  // The clock moves first, so the abort and atPump already see the new time.
  ticks += progress.ticksPerPump;
  // Pumps count from 0: abortAtPump 0 aborts at the first one, and -1 matches none. The count is
  // already raised when atPump runs.
  int pumpIndex = progress.pumps++;
  if (pumpIndex == progress.abortAtPump) progressAbortConfirmed();
  if (pumpIndex == progress.pressAbortAtPump) progressAbortPressed();
  if (progress.atPump) progress.atPump(pumpIndex);
}

void selectionChanged(uint32_t count, uint64_t bytes) {
  mainWindow.chosenFiles = count;
  mainWindow.chosenBytes = bytes;
  ChosenLines lines = chosenLines(count, bytes);
  mainWindow.countLine = lines.count;
  mainWindow.sizeLine = lines.size;
}
void groupNoticeChanged(const char* notice) {
  mainWindow.groupNotice = notice;
}
void capacityChanged(const char* line) {
  mainWindow.capacity = line;
}
void clearEnabled(bool on) {
  mainWindow.clearEnabled = on;
}
void commandsEnabled(MainCommands which, bool on) {
  mainWindow.commands[which] = on;
}
void captionsChanged(const MainCaptions& c) {
  mainWindow.captions.push_back({c.copy, c.options, c.quit, c.clear, c.writeText});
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
  // The filter is a run of terminated strings closed by an empty one, so a label and its pattern
  // become two entries.
  for (const char* p = request.filter; *p; p += strlen(p) + 1)
    seen.filter.emplace_back(p);
  seen.panel = request.panel;
  seen.askBeforeReplacing = request.askBeforeReplacing;
  targets.saveRequests.push_back(seen);
  if (targets.savePaths.empty()) return -1;
  std::string answer = targets.savePaths.front();
  targets.savePaths.pop_front();
  if (answer.empty()) return -1;
  // The terminator needs room as well: a size of 4 takes abc but not abcd. The path is left
  // untouched then.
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
  // Unlike in saveFile, an answer too long for the buffer looks the same as a cancel.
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
  // Moves on even when no answer is left, so a cancelled dialog takes time too.
  ticks += existing.waitTicks;
  if (existing.existingAnswers.empty()) return ExistingCancel;
  int answer = existing.existingAnswers.front();
  existing.existingAnswers.pop_front();
  return answer;
}

const BoxesView gBoxes = {showBox};
const ProgressView gProgress = {openProgress, closeProgress, showProgress, pump};
// Filled by position, so the order must be that of the view's fields: groupNoticeChanged,
// capacityChanged and setTitle have the same signature, and a swap of them would still compile.
const MainWindowView gMainWindow = {
    selectionChanged, groupNoticeChanged, capacityChanged, clearEnabled, commandsEnabled,
    captionsChanged,  isMinimized,        setTitle,        repaint,      setWaitCursor};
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

std::vector<std::string> ProgressLog::valuesOf(std::string (*text)(const ProgressState&)) const {
  std::vector<std::string> values;
  for (const ProgressState& state : states) {
    std::string value = text(state);
    // Compared with the last value kept, so one that comes back later is listed again: A, A,
    // empty, B, A gives A, B, A.
    if (!value.empty() && (values.empty() || values.back() != value)) values.push_back(value);
  }
  return values;
}

// Assigning fresh logs restores the defaults too: the abort pumps go back to -1 and atPump to
// none, and scripted answers not yet used are dropped.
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

// Counts boxes, not occurrences: a box with the text twice adds 1, and an empty text matches every
// box.
int countShown(const std::string& text) {
  int count = 0;
  for (const Box& box : boxes) {
    if (box.text.find(text) != std::string::npos) ++count;
  }
  return count;
}

}  // namespace fake
