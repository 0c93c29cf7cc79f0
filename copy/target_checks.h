// Targets of a copy on the PC: the save-file and browse-for-folder dialogs, the
// existence test, the free-space tests with their not-enough-space dialog, the FAT32
// size limit, the creation of the target file, and the two loops that combine them
// for a single-file copy and for each file of a folder or group copy.
#pragma once

#include <cstddef>
#include <cstdint>

#include "copy/target_file.h"
#include "copy/target_names.h"
#include "platform/system.h"

// Files of more than this many bytes do not fit on a FAT32 volume.
inline constexpr uint64_t Fat32MaxFileSize = 0xFFFFFFFDull;

// Answers of the not-enough-space dialog.
enum SpaceAnswer {
  SpaceAnswerNo,   // stop
  SpaceAnswerYes,  // choose another place
};

// A figure of the not-enough-space dialog, right-aligned in 22 characters: whole bytes
// grouped in threes while they fit its field, otherwise the count in a larger unit;
// unit is then that unit's text, else "bytes" (MsgBytes).
void spaceFigure(uint64_t bytes, char* text, size_t size, const char** unit);

// What the save-file dialog shows beside its own controls.
enum SavePanel {
  SaveWithoutPanel,     // a copy's target, a report, a list
  SaveWithExportPanel,  // the catalogue export's top folders, each ticked when written
};

// What the save-file dialog is to show.
struct SaveFileRequest {
  const char* title;   // MsgSaveFileTitle
  const char* folder;  // initial folder; empty for none
  const char* name;    // proposed file name with its extension; empty for none
  // Pairs of description and pattern, each text NUL-terminated, the first pair
  // selected; an empty text ends the list.
  const char* filter;
  SavePanel panel;
  // The dialog asks before it gives the path of a file that exists (a report or list
  // written over whatever is there); otherwise the caller asks.
  bool askBeforeReplacing;
};

// Who asks about a file that exists at the path the save-file dialog gives.
enum SaveReplaceRule {
  SaveCallerAsks,           // the copy's own replace-file and existing-file answers
  SaveAsksBeforeReplacing,  // the dialog itself: a file written over in one go
};

// The save-file dialog's answer when the chosen path does not fit its buffer.
inline constexpr int SaveFilePathTooLong = -2;

struct TargetDialogsView {
  // The save-file dialog: 0 with the chosen full path in path, -1 when cancelled,
  // SaveFilePathTooLong when the chosen path is longer than the dialog can return.
  int (*saveFile)(const SaveFileRequest& request, char* path, size_t size);
  // The browse-for-folder dialog, opening on lastFolder (empty: nothing selected):
  // 0 with the chosen folder in out, -1 when cancelled or unavailable.
  int (*browseFolder)(const char* title, const char* lastFolder, char* out, size_t size);
  // The not-enough-space dialog: SpaceAnswerYes (choose another place) or SpaceAnswerNo.
  int (*notEnoughSpace)(uint64_t available, uint64_t required);
};

// The view in use; nullptr cancels every dialog and answers No.
void setTargetDialogsView(const TargetDialogsView* view);

// The folder the browse dialog returned last; empty at start.
extern char lastChosenFolder[TargetPathSize];

// Forgets the last chosen folder (a new run, in tests).
void resetTargetChecks();

// path (TargetPathSize) in and out: 0 with the chosen path, -1 with path emptied (after
// MsgPathTooLong when the chosen path was too long for the dialog).
int chooseSaveFile(char* path, SaveReplaceRule rule = SaveCallerAsks,
                   SavePanel panel = SaveWithoutPanel);
// 0 with the chosen folder in out (TargetPathSize), -1 when cancelled.
int chooseTargetFolder(const char* title, char* out);
// One file: 0 go on, 1 the user wants another path, -1 stop.
int checkTargetSpace(const char* path, uint64_t size);
// A folder or group copy: 0 go on, 1 the user wants another place, -1 stop.
int checkSpaceForSet(const char* path, uint64_t required);
// 0 with the current target file open; -1 stop. Both may change path;
// prepareTreeTarget also returns -2: skip this file. A path from the save-file dialog
// is checked against the path limit and, when it exists, always asked about.
int prepareSingleTarget(char* path, uint64_t size);
int prepareTreeTarget(char* path, uint64_t size);
