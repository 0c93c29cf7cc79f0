// The progress dialogs of long work (a copy, the FAT 2 search, the recovery's search,
// the disk's image): their state, the percent, times and speed, the user's Abort, the
// main window held while they are up, and the system told of the work. The work makes
// its calls through base/progress.h; this module carries them out and tells the
// progress view what to show.
#pragma once

#include <cstdint>
#include <string>

enum ProgressKind { ProgressSingle, ProgressDouble, ProgressImage };

// One bar of a dialog and the texts beside it. Texts that are empty have not been shown
// yet: the dialog keeps what it shows before the first refresh.
struct ProgressLine {
  std::string text;  // the file's line; of the whole copy, its title
  // The bar counts clusters (the image's bar thousandths of the area); done may pass
  // total when skipped files are counted at once. A new bar starts empty again: begun
  // counts the bars started on this line.
  uint32_t done = 0;
  uint32_t total = 0;
  uint32_t begun = 0;
  std::string percent;    // "%.1lf", refreshed when it grows by more than a per mille
  std::string elapsed;    // "%02ld:%02ld:%02ld", refreshed at most once a second
  std::string remaining;  // as elapsed
  // The part of the bar done, 0 to 1.
  double fraction() const { return total == 0 ? 0 : done >= total ? 1 : double(done) / total; }
};

// What a progress dialog shows. The single dialog and the image's show the file line
// alone; the double dialog the file and the whole copy (job).
struct ProgressState {
  ProgressKind kind = ProgressSingle;
  ProgressLine file;
  ProgressLine job;
  // "%.1lf Mb/s (%.1lf Mb/s)": since the last refresh, and since the start.
  std::string speed;
  // The image's lines: the area and its number, the phase and its pass, bytes rescued
  // of the area's size, bad areas and bytes, the read rate and the time since the last
  // good read. Its remaining time is the file line's.
  std::string area, phase, rescued, bad, rate;
};

// The fixed texts of a dialog, given when it opens.
struct ProgressLabels {
  const char* abort;
  const char* remaining;  // "Remaining time:"
  const char* elapsed;    // "Total time:"
};

// What the work tells its front end: the dialog opened, every change of what it shows,
// its closing. Drawing is the view's: how far the bar is filled, and when it is painted.
struct ProgressView {
  // Opens the dialog of the kind. 0, or -1 when it cannot be shown (the work runs
  // without it). A front end that shows the image's progress in its own way opens
  // nothing for ProgressImage and returns 0.
  int (*open)(ProgressKind kind, const ProgressLabels& labels);
  void (*close)();
  // The state after a change: a step of the work, a refresh of times and speed, a new
  // file.
  void (*show)(const ProgressState& state);
  // Dispatches pending window messages; an Abort pressed meanwhile arrives here.
  void (*pumpMessages)();
};

// The view in use; nullptr shows nothing. Also puts these dialogs under the work's
// calls (base/progress.h).
void setProgressView(const ProgressView* view);

// What the system is told while long work runs (a copy, a search: from the opening of a
// progress dialog to its last closing): begin keeps the PC awake and blocks the end of
// the session with the reason given; end lets both go again.
struct WorkView {
  void (*begin)(const char* reason);
  void (*end)();
};
void setWorkView(const WorkView* view);
// Whether long work runs now: a progress dialog is up.
bool workRunning();

// The Abort button: asks whether to stop and sets the abort flag on Yes. A press while
// the question is open, or after Yes, asks nothing.
void progressAbortPressed();
// An abort that needs no question (the console's interrupt).
void progressAbortConfirmed();

// The image's dialog while the disk is imaged: the main window disabled and the PC kept
// awake as during a copy, Abort and Esc as in the copy's dialogs. Its lines are shown as
// given; its bar shows done of total (a new total starts it empty again), with its
// percent. 0, or -1 when it cannot be shown.
int openImageProgress();
// The lines given (area, phase, rescued, bad, rate; the file line's remaining time) with
// the bar at done of total.
void showImageProgress(const ProgressState& lines, uint64_t done, uint64_t total);
// Dispatches pending messages: 0, or -1 when the user has confirmed an Abort.
int pumpImageProgress();
void closeImageProgress();

// Enables or disables the main window's controls around a copy.
void setMainControlsEnabled(bool on);

// "%02ld:%02ld:%02ld" of the whole seconds.
void formatDuration(double seconds, char* out, unsigned size);
