#include "cli/console_views.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "base/boxes.h"
#include "base/progress.h"
#include "catalogue/directory_scan.h"
#include "platform/system.h"

namespace {

QuestionAnswer gAnswer = AskAtTerminal;
volatile sig_atomic_t gInterrupted = 0;
volatile sig_atomic_t gAborts = 0;
constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void printIndented(const char* text) {
  const char* line = text;
  while (true) {
    const char* end = strchr(line, '\n');
    int length = end ? static_cast<int>(end - line) : static_cast<int>(strlen(line));
    fprintf(stderr, "  %.*s\n", length, line);
    if (!end) break;
    line = end + 1;
  }
}

int consoleBox(BoxKind kind, const char* caption, const char* text) {
  fprintf(stderr, "%s\n", caption);
  printIndented(text);
  if (kind != BoxQuestion) return 1;
  if (gAnswer == AnswerAllYes) return AnswerYes;
  if (gAnswer == AnswerAllNo || !isatty(STDIN_FILENO)) return AnswerNo;
  fprintf(stderr, "  [y/N] ");
  fflush(stderr);
  char reply[16] = {};
  if (!fgets(reply, sizeof reply, stdin)) return AnswerNo;
  return reply[0] == 'y' || reply[0] == 'Y' ? AnswerYes : AnswerNo;
}

// The progress line shows the latest texts of the dialog's controls.
struct ConsoleProgress {
  bool open = false;
  bool isDouble = false;
  std::map<int, std::string> texts;
  uint32_t lastDraw = 0;
};
ConsoleProgress gProgress;

void drawProgress(bool force) {
  if (!gProgress.open || !stderrIsTerminal()) return;
  uint32_t now = sys.tickCount();
  if (!force && now - gProgress.lastDraw < 200) return;
  gProgress.lastDraw = now;
  auto text = [](int id) {
    auto found = gProgress.texts.find(id);
    return found == gProgress.texts.end() ? std::string() : found->second;
  };
  std::string line;
  if (gProgress.isDouble) {
    line = text(ProgressJobTitle) + "  " + text(ProgressJobPercent) + "%  " +
           text(ProgressJobElapsed) + " / " + text(ProgressJobRemaining) + "  | " +
           text(ProgressFileText) + "  " + text(ProgressFilePercent) + "%  " +
           text(ProgressFileElapsed) + " / " + text(ProgressFileRemaining);
  } else {
    line = text(ProgressFileText) + "  " + text(ProgressFilePercent) + "%  " +
           text(ProgressFileElapsed) + " / " + text(ProgressFileRemaining);
  }
  std::string speed = text(ProgressSpeed);
  if (!speed.empty()) line += "  " + speed;
  fprintf(stderr, "\r\033[K%s", line.c_str());
  fflush(stderr);
}

int openProgress(bool isDouble) {
  gProgress = ConsoleProgress{};
  gProgress.open = true;
  gProgress.isDouble = isDouble;
  gProgress.texts[ProgressFilePercent] = "0.0";
  gProgress.texts[ProgressJobPercent] = "0.0";
  gProgress.texts[ProgressFileElapsed] = gProgress.texts[ProgressFileRemaining] = "00:00:00";
  gProgress.texts[ProgressJobElapsed] = gProgress.texts[ProgressJobRemaining] = "00:00:00";
  return 0;
}

void closeProgress() {
  if (gProgress.open && stderrIsTerminal()) {
    drawProgress(true);
    fprintf(stderr, "\n");
  }
  gProgress.open = false;
}

void setProgressText(int control, const char* text) {
  gProgress.texts[control] = text;
  drawProgress(control == ProgressFilePercent || control == ProgressJobPercent ? false : true);
}

void barExtent(int, int* left, int* right) {
  *left = 0;
  *right = 999;
}

void fillBar(int, int) {}
void clearBar(int) {}

void pumpMessages() {
  if (gInterrupted) progressAbortConfirmed();
}

// Ctrl-C is always an Abort (of a copy, or of the search for FAT 2). SIGTERM and SIGHUP
// are one during work that writes, so that no temporary file is left; otherwise the
// program ends as they end it.
void onInterrupt(int number) {
  if (number != SIGINT && !gAborts) {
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
const ProgressView gProgressView = {openProgress, closeProgress, setProgressText, barExtent,
                                    fillBar,      clearBar,      pumpMessages};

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
