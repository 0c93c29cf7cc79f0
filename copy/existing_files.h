// Targets that exist already: the replace-file dialog of a single-file copy, the
// existing-file dialog of folder and group copies with its answers that hold for the
// rest of the copy (the sticky mode), the time comparison of Overwrite all older and
// the automatic numbered rename.
#pragma once

#include <cstddef>
#include <cstdint>

#include "catalogue/node_store.h"
#include "copy/target_names.h"
#include "platform/system.h"

// Answers of the existing-file dialog.
enum ExistingAnswer {
  ExistingCancel,  // stop the copy
  ExistingOverwrite,
  ExistingOverwriteAll,
  ExistingOverwriteOlder,  // this and the rest, each when it is older than the new file
  ExistingSkip,
  ExistingSkipAll,
  ExistingRename,  // choose a name in the save-file dialog
  ExistingRenameAuto,
};

// Answers of the replace-file dialog.
enum ReplaceAnswer { ReplaceCancel, ReplaceTheFile, ReplaceOtherName };

// The sticky existing-file mode of the running copy command.
enum ExistingMode {
  ModeAsk = 0,
  ModeOverwriteAll = 1,
  ModeOverwriteAllOlder = 2,
  ModeSkipAll = 3,
  ModeRenameAuto = 4,
};
extern int existingMode;

// The two detail rows of the existing-file dialog, as it shows them.
struct ExistingDetails {
  uint64_t existingSize;
  uint64_t newSize;
  // Digit groups right-aligned in 15 characters, two blanks: the byte count, or the
  // count in the unit beside it when the bytes would not fit a dialog's field.
  char existingSizeText[64];
  const char* existingUnit;    // "bytes" (MsgBytes), or Kb, Mb, Gb, Tb
  char existingDateText[160];  // short date, three blanks, 24-hour time
  char newSizeText[64];
  const char* newUnit;
  char newDateText[160];
};

struct ExistingFilesView {
  // The replace-file dialog: ReplaceTheFile, ReplaceOtherName or ReplaceCancel.
  int (*replaceFile)(const char* path);
  // The existing-file dialog: one of ExistingAnswer.
  int (*existingFile)(const char* path, const ExistingDetails& details);
};

// The view in use; nullptr answers Cancel copying.
void setExistingFilesView(const ExistingFilesView* view);

// The node being copied: its NodeInfo describes the new file.
void setCurrentNode(const CatalogueNode* node);

// Single-file copy, and every path from a save-file dialog: 0 the path is free or its
// file is to be replaced once the copy is whole, 1 choose another name, -1 stop (path
// emptied when the user cancelled).
int resolveExistingSingle(char* path);
// Folder or group copy: 0 the path is free (maybe a new numbered path) or its file is
// to be replaced, 1 choose a name in the save-file dialog, -2 skip this file (path
// emptied), -1 stop. A file the running command has written is never replaced: the
// path then becomes its numbered variant without a question.
int resolveExistingInTree(char* path);
// The sticky mode goes back to asking.
void resetExistingMode();
// ExistingOverwrite when the existing file (its entry as the existence test found it)
// was written strictly before the current node's date and time, ExistingSkip otherwise.
int isExistingOlder(const FileEntry& existing);
// Fills the detail rows for the existing file and the current node.
void existingDetails(const FileEntry& existing, ExistingDetails* details);
