/*
 * Calls the other modules' own resets one after another and sets usedUnits to zero directly; a
 * module that gains a new program-wide record has to clear it in one of these calls, or it
 * outlives the reset.
 */
#include "app/engine_reset.h"

#include "app/recovery_view.h"
#include "app/sample_play.h"
#include "base/main_view.h"
#include "catalogue/directory_scan.h"
#include "catalogue/node_store.h"
#include "catalogue/recording_db.h"
#include "catalogue/selection.h"
#include "copy/copy_commands.h"
#include "copy/existing_files.h"
#include "copy/target_checks.h"
#include "disk/fat.h"
#include "disk/mapped_drive.h"

void resetEngine() {
  resetRecorderDisk();
  resetMappedDrives();
  setTitleImage(nullptr);
  releaseNodeStore();
  emptyNodeStore();
  releaseRecordingDatabase();
  resetRecordingWarnings();
  usedUnits = 0;
  resetSelection();
  resetCopyCommands();
  resetTargetChecks();
  resetExistingMode();
  forgetRecoveries();
  deleteSamples();
}
