// The controls of the recovery window (dialog template 12) and of its list's context
// menu.
#pragma once

enum RecoveryWindowControl {
  RecoveryClose = 2,
  RecoverySearchLabel = 201,  // the search's line
  RecoveryTickedLabel = 202,  // the ticked recordings' line
  RecoveryListView = 232,     // a report-style list view with a check box on every row
  RecoveryCopy = 331,
  RecoverySaveList = 332,
  RecoverySearchAgain = 333,
  RecoveryPlaySample = 334,
  // The list's context menu.
  RecoveryTickAll = 341,
  RecoveryTickNone = 342,
  RecoveryTickSelected = 343,
};
