#include "base/progress.h"

#include <algorithm>
#include <cstdio>

#include "base/boxes.h"
#include "base/main_window.h"
#include "base/messages.h"
#include "platform/system.h"

namespace {

// Times and speed are refreshed when more than this many milliseconds have passed.
constexpr uint32_t RefreshInterval = 1000;

struct Bar {
  int id = 0;
  int percentControl = 0;
  int elapsedControl = 0;
  int remainingControl = 0;
  bool carriesTitle = false;
  bool active = false;
  bool finished = false;
  int left = 0;
  int right = 0;
  uint32_t total = 0;
  uint32_t done = 0;
  double exact = 0;
  int drawn = 0;
  double pixelsPerCluster = 0;
  double permillePerPixel = 0;
  int permilleShown = 0;
};

struct Progress {
  bool open = false;
  bool isDouble = false;
  bool abort = false;
  bool askingAbort = false;  // the Abort question is open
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
  if (gWork) gWork->begin(messageText(195));
}

void hideDialog() {
  if (!gShown) return;
  gShown = false;
  if (gView) gView->close();
  if (gWork) gWork->end();
}

void setText(int control, const char* text) {
  if (gView) gView->setText(control, text);
}

void setUpBar(Bar& bar, int id, uint32_t total) {
  bar.id = id;
  bar.active = true;
  bar.finished = false;
  bar.left = 0;
  bar.right = 0;
  if (gView) gView->barExtent(id, &bar.left, &bar.right);
  bar.exact = bar.left;
  bar.drawn = bar.left;
  bar.permilleShown = 0;
  bar.done = 0;
  bar.total = total;
  double width = bar.right - bar.left + 1;
  // A bar without clusters, or without width, stays empty.
  bar.pixelsPerCluster = total && width > 0 ? width / total : 0;
  bar.permillePerPixel = width > 0 ? 1000.0 / width : 0;
}

void advanceBar(Bar& bar, uint32_t clusters) {
  bar.exact += clusters * bar.pixelsPerCluster;
  if (bar.exact - bar.drawn > 1) {
    bar.drawn = static_cast<int>(bar.exact);
    if (bar.drawn > bar.right) bar.drawn = bar.right;
    if (gView) gView->fillBar(bar.id, bar.drawn);
  }
  double permille = bar.exact * bar.permillePerPixel;
  if (permille - bar.permilleShown > 1) {
    bar.permilleShown = static_cast<int>(permille);
    char percent[32];
    snprintf(percent, sizeof percent, "%.1lf", bar.permilleShown / 10.0);
    setText(bar.percentControl, percent);
    if (bar.carriesTitle && mainWindowMinimized()) {
      char title[64];
      snprintf(title, sizeof title, "%s%% Ravelin", percent);
      setMainTitle(title);
    }
  }
}

void showDuration(int control, double seconds) {
  char text[32];
  formatDuration(seconds, text, sizeof text);
  setText(control, text);
}

// Refreshes the times of a bar, and the speed line when asked, at most once a second.
void updateTimes(const Bar& bar, uint32_t start, uint32_t* lastUpdate, bool withSpeed) {
  uint32_t now = sys.tickCount();
  if (now - *lastUpdate <= RefreshInterval) return;
  *lastUpdate = now;
  double elapsed = (now - start) * 0.001;
  showDuration(bar.elapsedControl, elapsed);
  if (bar.done > 0) showDuration(bar.remainingControl, (bar.total - bar.done) * elapsed / bar.done);
  if (!withSpeed) return;
  Progress& p = gProgress;
  double average = elapsed > 0 ? p.bytesSinceStart / elapsed / 1048576.0 : 0;
  if (now != p.speedSample) {
    double current = p.bytesSinceSample / ((now - p.speedSample) * 0.001) / 1048576.0;
    char line[96];
    snprintf(line, sizeof line, "%.1lf Mb/s (%.1lf Mb/s)", current, average);
    setText(ProgressSpeed, line);
  }
  p.speedSample = sys.tickCount();
  p.bytesSinceSample = 0;
}

// Releases a bar's drawing state; a bar whose work came out whole shows it complete.
void finishBar(Bar& bar) {
  if (!bar.active) return;
  if (bar.finished) setText(bar.percentControl, "100.0");
  bar.active = false;
}

int openDialog(bool isDouble) {
  Progress& p = gProgress;
  setMainControlsEnabled(false);
  p.isDouble = isDouble;
  // A later step of a command that was aborted does not run.
  if (gCommandDepth == 0 || !gShown) p.abort = false;
  p.open = !gView || gView->open(isDouble) == 0;
  if (!p.open) return -1;
  showDialog();
  setText(ProgressAbortButton, messageText(62));
  setText(ProgressFileRemainingLabel, messageText(63));
  setText(ProgressFileElapsedLabel, messageText(64));
  if (isDouble) {
    setText(ProgressJobRemainingLabel, messageText(63));
    setText(ProgressJobElapsedLabel, messageText(64));
  }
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

void initBarRoles() {
  Progress& p = gProgress;
  p.file.percentControl = ProgressFilePercent;
  p.file.elapsedControl = ProgressFileElapsed;
  p.file.remainingControl = ProgressFileRemaining;
  p.job.percentControl = ProgressJobPercent;
  p.job.elapsedControl = ProgressJobElapsed;
  p.job.remainingControl = ProgressJobRemaining;
  p.job.carriesTitle = true;
}

}  // namespace

const CopyProgress singleProgressHooks = {openSingleProgress, singleClusterWritten,
                                          closeSingleProgress};
const CopyProgress doubleProgressHooks = {startFileInDouble, doubleClusterWritten,
                                          finishFileInDouble};

void setProgressView(const ProgressView* view) {
  gView = view;
}

void setWorkView(const WorkView* view) {
  gWork = view;
}

bool workRunning() {
  return gShown;
}

int pumpProgress() {
  if (!gProgress.open) return 0;
  return aborted() ? -1 : 0;
}

void tickProgress() {
  Progress& p = gProgress;
  if (!p.open) return;
  if (p.isDouble) {
    if (p.file.active) updateTimes(p.file, p.fileStart, &p.fileUpdate, false);
    updateTimes(p.job, p.jobStart, &p.jobUpdate, true);
  } else {
    updateTimes(p.file, p.fileStart, &p.fileUpdate, true);
  }
}

void beginProgressCommand() {
  gCommandDepth += 1;
}

void endProgressCommand() {
  if (gCommandDepth == 0 || --gCommandDepth > 0) return;
  hideDialog();
  setMainControlsEnabled(true);
}

int openImageProgress() {
  Progress& p = gProgress;
  setMainControlsEnabled(false);
  p.isDouble = false;
  p.abort = false;
  p.open = !gView || !gView->openImage || gView->openImage() == 0;
  if (!p.open) {
    setMainControlsEnabled(true);
    return -1;
  }
  showDialog();
  setText(ProgressAbortButton, messageText(62));
  p.imageTotal = 0;
  p.job = Bar{};
  p.job.percentControl = ProgressFilePercent;
  p.job.carriesTitle = true;
  return 0;
}

void setImageProgressText(int control, const char* text) {
  if (gProgress.open) setText(control, text);
}

void showImageBar(uint64_t done, uint64_t total) {
  Progress& p = gProgress;
  if (!p.open) return;
  // The bar counts in thousandths of the total.
  constexpr uint32_t Steps = 1000;
  if (total != p.imageTotal || !p.job.active) {
    p.imageTotal = total;
    if (gView) gView->clearBar(BarImage);
    setUpBar(p.job, BarImage, Steps);
    setText(p.job.percentControl, "0.0");
  }
  auto step = static_cast<uint32_t>(total ? std::min(done, total) * Steps / total : 0);
  if (step > p.job.done) {
    advanceBar(p.job, step - p.job.done);
    p.job.done = step;
  }
  p.job.finished = total > 0 && done >= total;
}

int pumpImageProgress() {
  if (!gProgress.open) return 0;
  return aborted() ? -1 : 0;
}

void closeImageProgress() {
  Progress& p = gProgress;
  if (!p.open) return;
  Bar bar = p.job;
  p.job.active = false;
  hideDialog();
  p.open = false;
  setMainControlsEnabled(true);
  if (mainWindowMinimized()) setMainTitle(bar.finished ? "100% Ravelin" : mainTitle());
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
  const int controls[] = {ControlTree,  ControlCopy,     ControlOptions,   ControlQuit,
                          ControlClear, ControlCapacity, ControlWriteText, ControlAbout};
  for (int id : controls)
    enableMainControl(id, on);
  if (!anyFileChosen()) enableMainControl(ControlClear, false);
}

bool progressOpen() {
  return gProgress.open;
}

bool progressAborted() {
  return gProgress.open && gProgress.abort;
}

void progressAbortPressed() {
  // The question lets messages through: a second press meanwhile is the same request.
  if (gProgress.abort || gProgress.askingAbort) return;
  gProgress.askingAbort = true;
  if (askYesNo(messageText(8)) == AnswerYes) gProgress.abort = true;
  gProgress.askingAbort = false;
}

void progressAbortConfirmed() {
  gProgress.abort = true;
}

void openSingleProgress(uint32_t clusters, const char* text) {
  initBarRoles();
  Progress& p = gProgress;
  if (openDialog(false) != 0) return;
  setText(ProgressFileText, text);
  setUpBar(p.file, BarSingle, clusters);
  p.file.carriesTitle = true;
  uint32_t now = sys.tickCount();
  p.fileStart = p.fileUpdate = p.speedSample = now;
  p.bytesSinceSample = p.bytesSinceStart = 0;
}

int singleClusterWritten(uint32_t bytes) {
  Progress& p = gProgress;
  if (!p.open) return 0;
  if (aborted()) {
    closeSingleProgress();
    return -1;
  }
  p.file.done += 1;
  p.bytesSinceSample += bytes;
  p.bytesSinceStart += bytes;
  updateTimes(p.file, p.fileStart, &p.fileUpdate, true);
  advanceBar(p.file, 1);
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
  initBarRoles();
  Progress& p = gProgress;
  p.file.carriesTitle = false;
  p.file.active = false;
  if (openDialog(true) != 0) return;
  setText(ProgressJobTitle, title);
  setUpBar(p.job, BarJob, clusters);
  uint32_t now = sys.tickCount();
  p.jobStart = p.jobUpdate = now;
  p.bytesSinceSample = p.bytesSinceStart = 0;
}

void startFileInDouble(uint32_t clusters, const char* text) {
  Progress& p = gProgress;
  if (!p.open) return;
  setText(ProgressFileText, text);
  if (gView) gView->clearBar(BarFile);
  setUpBar(p.file, BarFile, clusters);
  uint32_t now = sys.tickCount();
  p.fileStart = p.fileUpdate = p.speedSample = now;
  p.bytesSinceSample = 0;
}

int doubleClusterWritten(uint32_t bytes) {
  Progress& p = gProgress;
  if (!p.open) return 0;
  if (aborted()) {
    finishFileInDouble();
    return -1;
  }
  p.file.done += 1;
  updateTimes(p.file, p.fileStart, &p.fileUpdate, false);
  advanceBar(p.file, 1);
  p.job.done += 1;
  p.bytesSinceSample += bytes;
  p.bytesSinceStart += bytes;
  updateTimes(p.job, p.jobStart, &p.jobUpdate, true);
  advanceBar(p.job, 1);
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
  p.job.done += clusters;
  advanceBar(p.job, clusters);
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

int singleStepDone() {
  return singleClusterWritten(0);
}
