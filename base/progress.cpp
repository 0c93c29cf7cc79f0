/*
 * Forwards progress calls from long work to an installed table of function pointers. The table
 * pointer is the state these functions share: while it is null, notifications do nothing, step
 * calls and pumping return 0, and the two queries answer false, so work runs on without a dialog.
 * Only the table pointer is tested, never an entry, so an installed table needs each entry it is
 * called through filled in.
 */
#include "base/progress.h"

namespace {

// Borrowed, not copied: the table must outlive its use here.
const ProgressDialogs* gDialogs = nullptr;

}  // namespace

void setProgressDialogs(const ProgressDialogs* dialogs) {
  gDialogs = dialogs;
}

// Here each file opens and closes the dialog itself; the double hooks only start and finish a
// file, leaving openDoubleProgress and closeDoubleProgress to the caller.
const CopyProgress singleProgressHooks = {openSingleProgress, singleClusterWritten,
                                          closeSingleProgress};
const CopyProgress doubleProgressHooks = {startFileInDouble, doubleClusterWritten,
                                          finishFileInDouble};

void openSingleProgress(uint32_t clusters, const char* text) {
  if (gDialogs) gDialogs->openSingle(clusters, text);
}

int singleClusterWritten(uint32_t bytes) {
  return gDialogs ? gDialogs->singleClusterWritten(bytes) : 0;
}

void closeSingleProgress() {
  if (gDialogs) gDialogs->closeSingle();
}

void openDoubleProgress(uint32_t clusters, const char* title) {
  if (gDialogs) gDialogs->openDouble(clusters, title);
}

void startFileInDouble(uint32_t clusters, const char* text) {
  if (gDialogs) gDialogs->startFileInDouble(clusters, text);
}

int doubleClusterWritten(uint32_t bytes) {
  return gDialogs ? gDialogs->doubleClusterWritten(bytes) : 0;
}

void finishFileInDouble() {
  if (gDialogs) gDialogs->finishFileInDouble();
}

void closeDoubleProgress() {
  if (gDialogs) gDialogs->closeDouble();
}

void skipFileProgress(uint64_t size) {
  if (gDialogs) gDialogs->skipFile(size);
}

void markFileFinished() {
  if (gDialogs) gDialogs->markFileFinished();
}

void markCopyFinished() {
  if (gDialogs) gDialogs->markCopyFinished();
}

void addToJobStart(uint32_t milliseconds) {
  if (gDialogs) gDialogs->addToJobStart(milliseconds);
}

int pumpProgress() {
  return gDialogs ? gDialogs->pump() : 0;
}

void tickProgress() {
  if (gDialogs) gDialogs->tick();
}

void beginProgressCommand() {
  if (gDialogs) gDialogs->beginCommand();
}

void endProgressCommand() {
  if (gDialogs) gDialogs->endCommand();
}

bool progressOpen() {
  return gDialogs && gDialogs->open();
}

bool progressAborted() {
  return gDialogs && gDialogs->aborted();
}

int singleStepDone() {
  // Zero bytes advance the step without counting as data read.
  return singleClusterWritten(0);
}
