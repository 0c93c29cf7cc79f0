// What long work calls while it runs (a copy, a search, a read that waits): a progress
// dialog opened, its steps and its closing, messages pumped between them, and whether
// the user has aborted. The dialogs that carry the calls out are the program's
// (app/progress_dialogs), installed with setProgressDialogs; without them the work runs
// and is never aborted.
#pragma once

#include <cstdint>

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

bool progressOpen();
// The user has confirmed an Abort of the work under the open dialog.
bool progressAborted();

// The dialogs behind the calls above, one entry a call.
struct ProgressDialogs {
  void (*openSingle)(uint32_t clusters, const char* text);
  int (*singleClusterWritten)(uint32_t bytes);
  void (*closeSingle)();
  void (*openDouble)(uint32_t clusters, const char* title);
  void (*startFileInDouble)(uint32_t clusters, const char* text);
  int (*doubleClusterWritten)(uint32_t bytes);
  void (*finishFileInDouble)();
  void (*closeDouble)();
  void (*skipFile)(uint64_t size);
  void (*markFileFinished)();
  void (*markCopyFinished)();
  void (*addToJobStart)(uint32_t milliseconds);
  int (*pump)();
  void (*tick)();
  void (*beginCommand)();
  void (*endCommand)();
  bool (*open)();
  bool (*aborted)();
};
// The dialogs in use; nullptr: none.
void setProgressDialogs(const ProgressDialogs* dialogs);

// One step of the single dialog's work that reads no bytes of its own (a chain walked, a
// head linked, a lost chain listed): a step of the bar, none of the speed. 0, or -1 when
// the user has confirmed an Abort (the dialog is closed then).
int singleStepDone();
