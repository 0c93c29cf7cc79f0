#include "app/startup.h"

#include "app/engine_reset.h"
#include "app/main_window.h"
#include "app/progress_dialogs.h"
#include "base/boxes.h"
#include "base/messages.h"
#include "base/trace.h"
#include "catalogue/directory_scan.h"
#include "copy/target_file.h"
#include "disk/mapped_drive.h"
#include "disk/recorder_disk.h"
#include "settings/config_file.h"

namespace {

const StartupView* gView = nullptr;
bool gShutDown = false;

int rightsFailure(int check) {
  switch (check) {
    case RightsGranted:
      return 0;
    case RightsNoToken:
      return showError(messageText(MsgRightsCheckError), "(code -10)");
    case RightsNoPrivilegeName:
      return showError(messageText(MsgRightsCheckError), "(code -11)");
    default:
      return showError(messageText(MsgNoAdminRights));
  }
}

}  // namespace

void setStartupView(const StartupView* view) {
  gView = view;
}

int startProgram() {
  gShutDown = false;
  initLocaleDefault();
  if (gView->takeSingleInstanceMark() && askYesNo(MainWindowTitle, messageText(MsgAlreadyRunning),
                                                  messageText(MsgStartAnotherCopy)) != AnswerYes) {
    gView->dropSingleInstanceMark();
    return -1;
  }
  mainMayClose = true;
  gView->giveDialogsTheIcon();
  loadSettings();
  gView->initCommonControls();
  if (gView->createBackgroundBrush() != 0) return showError(messageText(MsgBrushFailed));
  int window = gView->createMainWindow();
  if (window == StartupFontFailed) return showError(messageText(MsgFontFailed));
  if (window != 0) return -1;
  if (!gView->systemSupported()) return showError(messageText(MsgWindows9xUnsupported));
  if (rightsFailure(gView->checkRights()) != 0) return -1;
  if (gView->createServiceWindows() != 0) return -1;
  traceLine(MainWindowTitle);
  setDiskShown(scanDisk() == 0);
  if (gView->focusTree) gView->focusTree();
  return 0;
}

void shutdownProgram() {
  if (gShutDown) return;
  gShutDown = true;
  if (gView) gView->releaseWindowResources();
  // The image worked through keeps what the session read.
  finishThrough();
  // The disk closed, every large buffer given back, and the samples of recordings the
  // user looked at, the program's own files, deleted.
  resetEngine();
  if (gView) gView->postQuit();
}

bool programShutDown() {
  return gShutDown;
}

void endSessionDuringWork() {
  if (!workRunning()) return;
  progressAbortConfirmed();
  abandonTarget();
  // The map of an image being made, as it stands, in case the process ends at once.
  if (throughActive()) saveThroughMap(throughImage(), true);
}
