#include "app/progress_dialogs.h"

#include <algorithm>
#include <cstdio>

#include "base/boxes.h"
#include "base/main_view.h"
#include "base/messages.h"
#include "base/progress.h"
#include "platform/system.h"

namespace {

// Times and speed are refreshed when more than this many milliseconds have passed.
constexpr uint32_t RefreshInterval = 1000;

// The arithmetic of one bar; what it shows is its line of the state.
struct Bar {
  ProgressLine* line = nullptr;
  bool carriesTitle = false;
  bool active = false;
  bool finished = false;
  int permilleShown = 0;
};

struct Progress {
  bool open = false;
  bool abort = false;
  bool askingAbort = false;  // the Abort question is open
  ProgressState state;
  Bar file;
  Bar job;
  uint32_t fileStart = 0;
  uint32_t fileUpdate = 0;
  uint32_t speedSample = 0;
  uint32_t jobStart = 0;
  uint32_t jobUpdate = 0;
  uint64_t bytesSinceSample = 0;
  uint64_t bytesSinceStart = 0;
  uint64_t imageTotal = 0;  // of the image's bar
};

const ProgressView* gView = nullptr;
const WorkView* gWork = nullptr;
Progress gProgress;
int gCommandDepth = 0;  // of beginProgressCommand
bool gShown = false;    // the view's dialog is up: open, or kept between a command's steps

// The dialog is up from its first opening to its last closing: long work runs.
void showDialog() {
  if (gShown) return;
  gShown = true;
  if (gWork) gWork->begin(messageText(MsgWorkRunning));
}

void hideDialog() {
  if (!gShown) return;
  gShown = false;
  if (gView) gView->close();
  if (gWork) gWork->end();
}

void showState() {
  if (gView && gProgress.open) gView->show(gProgress.state);
}

// A bar of total steps starts empty; a bar without steps stays empty.
void setUpBar(Bar& bar, uint32_t total) {
  bar.active = true;
  bar.finished = false;
  bar.permilleShown = 0;
  bar.line->done = 0;
  bar.line->total = total;
  bar.line->begun += 1;
}

// The percent follows the bar when it has grown by more than a per mille.
void advanceBar(Bar& bar, uint32_t steps) {
  ProgressLine& line = *bar.line;
  line.done += steps;
  if (line.total == 0) return;
  double permille = line.done * 1000.0 / line.total;
  if (permille - bar.permilleShown > 1) {
    bar.permilleShown = static_cast<int>(permille);
    char percent[32];
    snprintf(percent, sizeof percent, "%.1lf", bar.permilleShown / 10.0);
    line.percent = percent;
    if (bar.carriesTitle && mainWindowMinimized()) {
      char title[64];
      snprintf(title, sizeof title, "%s%% Ravelin", percent);
      setMainTitle(title);
    }
  }
}

std::string durationText(double seconds) {
  char text[32];
  formatDuration(seconds, text, sizeof text);
  return text;
}

// Refreshes the times of a bar, and the speed line when asked, at most once a second.
void updateTimes(const Bar& bar, uint32_t start, uint32_t* lastUpdate, bool withSpeed) {
  uint32_t now = sys.tickCount();
  if (now - *lastUpdate <= RefreshInterval) return;
  *lastUpdate = now;
  double elapsed = (now - start) * 0.001;
  ProgressLine& line = *bar.line;
  line.elapsed = durationText(elapsed);
  if (line.done > 0) line.remaining = durationText((line.total - line.done) * elapsed / line.done);
  if (!withSpeed) return;
  Progress& p = gProgress;
  double average = elapsed > 0 ? p.bytesSinceStart / elapsed / 1048576.0 : 0;
  if (now != p.speedSample) {
    double current = p.bytesSinceSample / ((now - p.speedSample) * 0.001) / 1048576.0;
    char speed[96];
    snprintf(speed, sizeof speed, "%.1lf Mb/s (%.1lf Mb/s)", current, average);
    p.state.speed = speed;
  }
  p.speedSample = sys.tickCount();
  p.bytesSinceSample = 0;
}

// Releases a bar's drawing state; a bar whose work came out whole shows it complete.
void finishBar(Bar& bar) {
  if (!bar.active) return;
  bar.active = false;
  if (!bar.finished) return;
  bar.line->percent = "100.0";
  showState();
}

// A new dialog shows nothing of the one before.
void resetState(ProgressKind kind) {
  Progress& p = gProgress;
  p.state = ProgressState{};
  p.state.kind = kind;
  p.file = Bar{};
  p.job = Bar{};
  p.file.line = &p.state.file;
  p.job.line = &p.state.job;
}

int openDialog(ProgressKind kind) {
  Progress& p = gProgress;
  setMainControlsEnabled(false);
  resetState(kind);
  // A later step of a command that was aborted does not run.
  if (gCommandDepth == 0 || !gShown) p.abort = false;
  const ProgressLabels labels = {messageText(MsgAbort), messageText(MsgRemainingTime),
                                 messageText(MsgTotalTime)};
  p.open = !gView || gView->open(kind, labels) == 0;
  if (!p.open) return -1;
  showDialog();
  return 0;
}

// A minimised main window shows 100% when the work came out whole, and its own title
// when it stopped short.
void closeDialog(const Bar& titleBar) {
  // Between the steps of a command the dialog stays up.
  if (gCommandDepth == 0) hideDialog();
  gProgress.open = false;
  if (mainWindowMinimized()) setMainTitle(titleBar.finished ? "100% Ravelin" : mainTitle());
}

// Dispatches pending messages and tells whether the user has confirmed an Abort.
bool aborted() {
  if (gView) gView->pumpMessages();
  return gProgress.abort;
}

// The calls of base/progress.h, carried out.
namespace carried {

void closeSingleProgress();
void finishFileInDouble();

int pumpProgress() {
  if (!gProgress.open) return 0;
  return aborted() ? -1 : 0;
}

void tickProgress() {
  Progress& p = gProgress;
  // The image's lines and times are the imager's own.
  if (!p.open || p.state.kind == ProgressImage) return;
  if (p.state.kind == ProgressDouble) {
    if (p.file.active) updateTimes(p.file, p.fileStart, &p.fileUpdate, false);
    updateTimes(p.job, p.jobStart, &p.jobUpdate, true);
  } else {
    updateTimes(p.file, p.fileStart, &p.fileUpdate, true);
  }
  showState();
}

void beginProgressCommand() {
  gCommandDepth += 1;
}

void endProgressCommand() {
  if (gCommandDepth == 0 || --gCommandDepth > 0) return;
  hideDialog();
  setMainControlsEnabled(true);
}

bool progressOpen() {
  return gProgress.open;
}

bool progressAborted() {
  return gProgress.open && gProgress.abort;
}

void openSingleProgress(uint32_t clusters, const char* text) {
  Progress& p = gProgress;
  if (openDialog(ProgressSingle) != 0) return;
  p.state.file.text = text;
  setUpBar(p.file, clusters);
  p.file.carriesTitle = true;
  uint32_t now = sys.tickCount();
  p.fileStart = p.fileUpdate = p.speedSample = now;
  p.bytesSinceSample = p.bytesSinceStart = 0;
  showState();
}

int singleClusterWritten(uint32_t bytes) {
  Progress& p = gProgress;
  if (!p.open) return 0;
  if (aborted()) {
    closeSingleProgress();
    return -1;
  }
  p.bytesSinceSample += bytes;
  p.bytesSinceStart += bytes;
  advanceBar(p.file, 1);
  updateTimes(p.file, p.fileStart, &p.fileUpdate, true);
  showState();
  return 0;
}

void closeSingleProgress() {
  setMainControlsEnabled(true);
  Progress& p = gProgress;
  if (!p.open) return;
  finishBar(p.file);
  closeDialog(p.file);
}

void openDoubleProgress(uint32_t clusters, const char* title) {
  Progress& p = gProgress;
  if (openDialog(ProgressDouble) != 0) return;
  p.state.job.text = title;
  setUpBar(p.job, clusters);
  p.job.carriesTitle = true;
  uint32_t now = sys.tickCount();
  p.jobStart = p.jobUpdate = now;
  p.bytesSinceSample = p.bytesSinceStart = 0;
  showState();
}

void startFileInDouble(uint32_t clusters, const char* text) {
  Progress& p = gProgress;
  if (!p.open) return;
  p.state.file.text = text;
  setUpBar(p.file, clusters);
  uint32_t now = sys.tickCount();
  p.fileStart = p.fileUpdate = p.speedSample = now;
  p.bytesSinceSample = 0;
  showState();
}

int doubleClusterWritten(uint32_t bytes) {
  Progress& p = gProgress;
  if (!p.open) return 0;
  if (aborted()) {
    finishFileInDouble();
    return -1;
  }
  advanceBar(p.file, 1);
  updateTimes(p.file, p.fileStart, &p.fileUpdate, false);
  p.bytesSinceSample += bytes;
  p.bytesSinceStart += bytes;
  advanceBar(p.job, 1);
  updateTimes(p.job, p.jobStart, &p.jobUpdate, true);
  showState();
  return 0;
}

void finishFileInDouble() {
  Progress& p = gProgress;
  if (!p.open) return;
  finishBar(p.file);
}

void skipFileProgress(uint64_t size) {
  Progress& p = gProgress;
  if (!p.open) return;
  auto clusters = static_cast<uint32_t>(size / 524288 + (size % 524288 != 0));
  advanceBar(p.job, clusters);
  showState();
}

void closeDoubleProgress() {
  setMainControlsEnabled(true);
  Progress& p = gProgress;
  if (!p.open) return;
  finishBar(p.job);
  closeDialog(p.job);
}

void markFileFinished() {
  gProgress.file.finished = true;
}

void markCopyFinished() {
  gProgress.job.finished = true;
}

void addToJobStart(uint32_t milliseconds) {
  gProgress.jobStart += milliseconds;
}

}  // namespace carried

const ProgressDialogs gDialogs = {
    carried::openSingleProgress, carried::singleClusterWritten, carried::closeSingleProgress,
    carried::openDoubleProgress, carried::startFileInDouble,    carried::doubleClusterWritten,
    carried::finishFileInDouble, carried::closeDoubleProgress,  carried::skipFileProgress,
    carried::markFileFinished,   carried::markCopyFinished,     carried::addToJobStart,
    carried::pumpProgress,       carried::tickProgress,         carried::beginProgressCommand,
    carried::endProgressCommand, carried::progressOpen,         carried::progressAborted,
};

}  // namespace

void setProgressView(const ProgressView* view) {
  gView = view;
  setProgressDialogs(&gDialogs);
}

void setWorkView(const WorkView* view) {
  gWork = view;
}

bool workRunning() {
  return gShown;
}

int openImageProgress() {
  Progress& p = gProgress;
  p.abort = false;
  if (openDialog(ProgressImage) != 0) {
    setMainControlsEnabled(true);
    return -1;
  }
  p.imageTotal = 0;
  p.file.carriesTitle = true;
  return 0;
}

void showImageProgress(const ProgressState& lines, uint64_t done, uint64_t total) {
  Progress& p = gProgress;
  if (!p.open) return;
  ProgressState& state = p.state;
  state.area = lines.area;
  state.phase = lines.phase;
  state.rescued = lines.rescued;
  state.bad = lines.bad;
  state.rate = lines.rate;
  state.file.remaining = lines.file.remaining;
  // The bar counts in thousandths of the total.
  constexpr uint32_t Steps = 1000;
  if (total != p.imageTotal || !p.file.active) {
    p.imageTotal = total;
    setUpBar(p.file, Steps);
    state.file.percent = "0.0";
  }
  auto step = static_cast<uint32_t>(total ? std::min(done, total) * Steps / total : 0);
  if (step > state.file.done) advanceBar(p.file, step - state.file.done);
  p.file.finished = total > 0 && done >= total;
  showState();
}

int pumpImageProgress() {
  if (!gProgress.open) return 0;
  return aborted() ? -1 : 0;
}

void closeImageProgress() {
  Progress& p = gProgress;
  if (!p.open) return;
  bool finished = p.file.finished;
  p.file.active = false;
  hideDialog();
  p.open = false;
  setMainControlsEnabled(true);
  if (mainWindowMinimized()) setMainTitle(finished ? "100% Ravelin" : mainTitle());
}

void formatDuration(double seconds, char* out, unsigned size) {
  // 64-bit whole seconds: an estimate early in a long copy can pass what a 32-bit
  // long holds.
  long long whole = 0;
  if (seconds >= 9.2e18) {
    whole = 9200000000000000000LL;
  } else if (seconds > 0) {
    whole = static_cast<long long>(seconds);
  }
  snprintf(out, size, "%02lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
}

void setMainControlsEnabled(bool on) {
  // A command's steps keep the controls disabled between them.
  if (on && gCommandDepth > 0) return;
  mainMayClose = on;
  enableCommands(CommandsAll, on);
  enableClear(on && anyFileChosen());
}

void progressAbortPressed() {
  // The question lets messages through: a second press meanwhile is the same request.
  if (gProgress.abort || gProgress.askingAbort) return;
  gProgress.askingAbort = true;
  if (askYesNo(messageText(MsgConfirmAbort)) == AnswerYes) gProgress.abort = true;
  gProgress.askingAbort = false;
}

void progressAbortConfirmed() {
  gProgress.abort = true;
}
