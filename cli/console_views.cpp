#include "cli/console_views.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/progress_dialogs.h"
#include "base/boxes.h"
#include "base/main_view.h"
#include "base/progress.h"
#include "catalogue/directory_scan.h"
#include "platform/system.h"

namespace {

QuestionAnswer gAnswer = AskAtTerminal;
// Written by the signal handler and read by normal code, hence volatile sig_atomic_t. It is not
// cleared here, so once set, each later pump confirms the abort again.
volatile sig_atomic_t gInterrupted = 0;
volatile sig_atomic_t gAborts = 0;
constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void printIndented(const char* text) {
  const char* line = text;
  while (true) {
    const char* end = strchr(line, '\n');
    // The precision in the format below prints a slice of the text without copying it; "a\nb"
    // gives two indented lines.
    int length = end ? static_cast<int>(end - line) : static_cast<int>(strlen(line));
    fprintf(stderr, "  %.*s\n", length, line);
    if (!end) break;
    line = end + 1;
  }
}

int consoleBox(BoxKind kind, const char* caption, const char* text) {
  fprintf(stderr, "%s\n", caption);
  printIndented(text);
  // Boxes that are not questions return 1 without waiting for input.
  if (kind != BoxQuestion) return 1;
  if (gAnswer == AnswerAllYes) return AnswerYes;
  // When stdin is not a terminal the question is answered No, so a script cannot hang on it.
  if (gAnswer == AnswerAllNo || !isatty(STDIN_FILENO)) return AnswerNo;
  fprintf(stderr, "  [y/N] ");
  fflush(stderr);
  char reply[16] = {};
  // End of input or a read error counts as No, as does a reply that does not start with y or Y.
  if (!fgets(reply, sizeof reply, stdin)) return AnswerNo;
  return reply[0] == 'y' || reply[0] == 'Y' ? AnswerYes : AnswerNo;
}

// The progress line: what the dialog would show, on one line of the terminal.
struct ConsoleProgress {
  bool open = false;
  ProgressState state;
  uint32_t lastDraw = 0;
};
ConsoleProgress gProgress;

// A text not shown yet stands as the dialog shows it before its first refresh.
std::string shownOr(const std::string& text, const char* before) {
  return text.empty() ? before : text;
}

std::string lineText(const ProgressLine& line) {
  return line.text + "  " + shownOr(line.percent, "0.0") + "%  " +
         shownOr(line.elapsed, "00:00:00") + " / " + shownOr(line.remaining, "00:00:00");
}

void drawProgress() {
  if (!gProgress.open || !stderrIsTerminal()) return;
  const ProgressState& state = gProgress.state;
  std::string line = lineText(state.file);
  if (state.kind == ProgressDouble) line = lineText(state.job) + "  | " + line;
  if (!state.speed.empty()) line += "  " + state.speed;
  fprintf(stderr, "\r\033[K%s", line.c_str());
  fflush(stderr);
}

// The image's progress is the image command's own line.
int openProgress(ProgressKind kind, const ProgressLabels&) {
  gProgress = ConsoleProgress{};
  gProgress.open = kind != ProgressImage;
  gProgress.state.kind = kind;
  return 0;
}

void closeProgress() {
  if (gProgress.open && stderrIsTerminal()) {
    drawProgress();
    fprintf(stderr, "\n");
  }
  gProgress.open = false;
}

// The line is drawn again at once when a text other than a percent changes, and at most
// five times a second for the percents alone.
void showProgress(const ProgressState& state) {
  const ProgressState& before = gProgress.state;
  auto same = [](const ProgressLine& a, const ProgressLine& b) {
    return a.text == b.text && a.elapsed == b.elapsed && a.remaining == b.remaining;
  };
  bool now =
      !same(state.file, before.file) || !same(state.job, before.job) || state.speed != before.speed;
  bool percents =
      state.file.percent != before.file.percent || state.job.percent != before.job.percent;
  gProgress.state = state;
  uint32_t tick = sys.tickCount();
  if (!now && (!percents || tick - gProgress.lastDraw < 200)) return;
  gProgress.lastDraw = tick;
  drawProgress();
}

void pumpMessages() {
  if (gInterrupted) progressAbortConfirmed();
}

// Ctrl-C is always an Abort (of a copy, or of the search for FAT 2). SIGTERM and SIGHUP
// are one during work that writes, so that no temporary file is left; otherwise the
// program ends as they end it.
void onInterrupt(int number) {
  if (number != SIGINT && !gAborts) {
    // The default action is restored and the signal raised again, so the parent sees a death by
    // that signal. It is blocked while its handler runs, so it takes effect after the return.
    signal(number, SIG_DFL);
    raise(number);
    return;
  }
  gInterrupted = 1;
}

// The please-wait panel: its lines on stderr while a terminal watches the scan.
void showPleaseWait(const char* const lines[5]) {
  if (!stderrIsTerminal()) return;
  for (int i = 0; i < 5; ++i)
    fprintf(stderr, "%s\n", lines[i]);
}

void closePleaseWait() {}

const PleaseWaitView gPleaseWait = {showPleaseWait, closePleaseWait};

const BoxesView gBoxes = {consoleBox};
const ProgressView gProgressView = {openProgress, closeProgress, showProgress, pumpMessages};

}  // namespace

bool stderrIsTerminal() {
  return isatty(STDERR_FILENO);
}

void installConsoleViews(QuestionAnswer answer) {
  gAnswer = answer;
  setBoxesView(&gBoxes);
  setProgressView(&gProgressView);
  setPleaseWaitView(&gPleaseWait);
}

void installInterruptHandler() {
  // Zeroed flags leave out SA_RESTART: Ctrl-C at a question interrupts the read, and consoleBox
  // takes that as No.
  struct sigaction action = {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  for (int number : StopSignals)
    sigaction(number, &action, nullptr);
}

void setInterruptAborts(bool aborts) {
  gAborts = aborts ? 1 : 0;
}

bool interrupted() {
  return gInterrupted != 0;
}
