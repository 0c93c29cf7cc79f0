// Progress of a copy or of a long search: the single dialog (one bar) and the double
// dialog (the current file and the whole copy), their counters, times and speed, and
// the user's Abort. Drawing is the progress view's business; the arithmetic is here.
#pragma once

#include <cstdint>

enum ProgressControlId {
  ProgressAbortButton = 2,
  ProgressFileText = 201,
  ProgressSpeed = 202,
  ProgressFileRemaining = 203,
  ProgressFilePercent = 204,
  ProgressFileElapsed = 205,
  ProgressFileRemainingLabel = 206,
  ProgressFileElapsedLabel = 207,
  ProgressJobTitle = 211,
  ProgressJobRemaining = 213,
  ProgressJobPercent = 214,
  ProgressJobElapsed = 215,
  ProgressJobRemainingLabel = 216,
  ProgressJobElapsedLabel = 217,
};

enum ProgressBarId { BarSingle = 300, BarFile = 301, BarJob = 302, BarImage = 303 };

struct ProgressView {
  // Creates the single or the double dialog. 0, or -1 when it cannot be shown.
  int (*open)(bool isDouble);
  void (*close)();
  void (*setText)(int control, const char* text);
  // The bar's client rectangle: its left and right edge in pixels.
  void (*barExtent)(int bar, int* left, int* right);
  // Fills the bar dark blue from its left edge to right.
  void (*fillBar)(int bar, int right);
  // Paints the whole bar white.
  void (*clearBar)(int bar);
  // Dispatches pending window messages; an Abort pressed meanwhile arrives here.
  void (*pumpMessages)();
  // Creates the image's dialog (the disk imaged: lines of text and the bar BarImage).
  // 0, or -1 when it cannot be shown; nullptr: it is not shown, the work runs all the same.
  int (*openImage)() = nullptr;
};

// The view in use; nullptr shows nothing.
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

// The hooks a copy installs around the extraction of each file.
struct CopyProgress {
  void (*beginFile)(uint32_t clusters, const char* text);
  int (*clusterWritten)(uint32_t bytes);  // negative: stop
  void (*endFile)();
};

extern const CopyProgress singleProgressHooks;
extern const CopyProgress doubleProgressHooks;

// The single dialog.
void openSingleProgress(uint32_t clusters, const char* text);
int singleClusterWritten(uint32_t bytes);
void closeSingleProgress();

// The double dialog.
void openDoubleProgress(uint32_t clusters, const char* title);
void startFileInDouble(uint32_t clusters, const char* text);
int doubleClusterWritten(uint32_t bytes);
void finishFileInDouble();
void closeDoubleProgress();
void skipFileProgress(uint64_t size);

// The file, or the whole copy, came out whole: only then does closing show "100.0"
// and, when the main window is minimised, "100% Ravelin".
void markFileFinished();
void markCopyFinished();

// Adds time spent waiting for the user to the start of the whole copy.
void addToJobStart(uint32_t milliseconds);

// Keeps the windows alive during long work between the hooks (a sector read again and
// again): dispatches pending messages while a dialog is open. 0, or -1 when the user has
// confirmed an Abort.
int pumpProgress();

// Keeps the times and the speed going while the work waits (for a read of a stalled
// disk): refreshed as between clusters, at most once a second.
void tickProgress();

// A command of several long steps: the progress dialog stays up, and the main window's
// controls stay disabled, from the first step's opening to endProgressCommand, also
// between steps. Nested calls count.
void beginProgressCommand();
void endProgressCommand();

// The Abort button: asks whether to stop and sets the abort flag on Yes. A press while
// the question is open, or after Yes, asks nothing.
void progressAbortPressed();
// An abort that needs no question (the console's interrupt).
void progressAbortConfirmed();
bool progressOpen();
// The user has confirmed an Abort of the work under the open dialog.
bool progressAborted();

// The image's dialog while the disk is imaged: the main window disabled and the PC kept
// awake as during a copy, Abort and Esc as in the copy's dialogs. Its texts are set by
// control; its bar shows done of total (a new total starts it empty again), with its
// percent in ProgressFilePercent. 0, or -1 when it cannot be shown.
int openImageProgress();
void setImageProgressText(int control, const char* text);
void showImageBar(uint64_t done, uint64_t total);
// Dispatches pending messages: 0, or -1 when the user has confirmed an Abort.
int pumpImageProgress();
void closeImageProgress();

// Enables or disables the main window's controls around a copy.
void setMainControlsEnabled(bool on);

// "%02ld:%02ld:%02ld" of the whole seconds.
void formatDuration(double seconds, char* out, unsigned size);

// One step of the single dialog's work that reads no bytes of its own (a chain walked, a
// head linked, a lost chain listed): a step of the bar, none of the speed. 0, or -1 when
// the user has confirmed an Abort (the dialog is closed then).
int singleStepDone();
