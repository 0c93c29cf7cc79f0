#include "copy/existing_files.h"

#include <cstdio>
#include <cstring>

#include "base/boxes.h"
#include "base/messages.h"
#include "base/progress.h"
#include "base/text.h"
#include "catalogue/item_text.h"
#include "copy/target_names.h"

int existingMode = ModeAsk;

namespace {

const ExistingFilesView* gView = nullptr;

// Digits the size fields of the existing-file dialog hold.
constexpr int ExistingSizeDigits = 12;
const CatalogueNode* gNode = nullptr;

// The size of a row and its unit: whole bytes while they fit the dialog's field.
void sizeRow(uint64_t size, char* out, size_t outSize, const char** unit) {
  char figure[64];
  const char* larger = byteFigure(size, ExistingSizeDigits, figure, sizeof figure);
  formatText(out, outSize, "%15s  ", figure);
  *unit = larger ? larger : messageText(MsgBytes);
}

void dateRow(const LocalTime& time, char* out, size_t outSize) {
  char date[64] = {};
  char clock[64] = {};
  if (sys.formatShortDate(time, date, sizeof date) != 0) date[0] = 0;
  if (sys.formatTime24(time, clock, sizeof clock) != 0) clock[0] = 0;
  formatText(out, outSize, "%s   %s", date, clock);
}

// The user gave up the existing file: the copy replaces it once it is whole. A folder
// of that name cannot be replaced by a file.
int replaceExisting(const char* path, const FileEntry& existing) {
  if (existing.isFolder) return showError(messageText(MsgDeleteError), path);
  setTargetReplaces(true);
  return 0;
}

// The numbered name of Rename auto, within the path limit. 0, or -1 after MsgPathTooLong.
int numberedTarget(char* path) {
  if (autoRenameTarget(path) != 0) return -1;
  return checkPathLength(path);
}

void setModeFromAnswer(int answer) {
  switch (answer) {
    case ExistingOverwriteAll:
      existingMode = ModeOverwriteAll;
      break;
    case ExistingOverwriteOlder:
      existingMode = ModeOverwriteAllOlder;
      break;
    case ExistingSkipAll:
      existingMode = ModeSkipAll;
      break;
    case ExistingRenameAuto:
      existingMode = ModeRenameAuto;
      break;
    default:
      existingMode = ModeAsk;
      break;
  }
}

}  // namespace

void setExistingFilesView(const ExistingFilesView* view) {
  gView = view;
}

void setCurrentNode(const CatalogueNode* node) {
  gNode = node;
}

void resetExistingMode() {
  existingMode = ModeAsk;
}

void existingDetails(const FileEntry& existing, ExistingDetails* details) {
  memset(details, 0, sizeof *details);
  details->existingSize = existing.size;
  sizeRow(details->existingSize, details->existingSizeText, sizeof details->existingSizeText,
          &details->existingUnit);
  LocalTime written;
  if (sys.utcToLocal(existing.lastWriteUtc, &written) == 0) {
    dateRow(written, details->existingDateText, sizeof details->existingDateText);
  }
  details->newUnit = messageText(MsgBytes);
  if (gNode) {
    details->newSize = gNode->info.size;
    sizeRow(details->newSize, details->newSizeText, sizeof details->newSizeText, &details->newUnit);
    dateRow(nodeLocalTime(gNode->info), details->newDateText, sizeof details->newDateText);
  }
}

int resolveExistingSingle(char* path) {
  setTargetReplaces(false);
  FileEntry existing;
  if (!fileExists(path, &existing)) return 0;
  // A file this copy has written is never overwritten: the next one takes a number.
  if (writtenByThisCommand(path)) return numberedTarget(path);
  int answer = gView ? gView->replaceFile(path) : ReplaceCancel;
  if (answer == ReplaceOtherName) return 1;
  if (answer == ReplaceTheFile) return replaceExisting(path, existing);
  path[0] = 0;
  return -1;
}

int isExistingOlder(const FileEntry& existing) {
  int64_t fresh = 0;
  // A date that does not convert cannot prove the existing file older: it is kept.
  if (!gNode || sys.localToUtc(nodeLocalTime(gNode->info), &fresh) != 0) return ExistingSkip;
  return existing.lastWriteUtc < fresh ? ExistingOverwrite : ExistingSkip;
}

int resolveExistingInTree(char* path) {
  setTargetReplaces(false);
  FileEntry existing;
  if (!fileExists(path, &existing)) return 0;
  // A file this copy has written is never overwritten: the next one takes a number.
  if (writtenByThisCommand(path)) return numberedTarget(path);
  int answer = ExistingCancel;
  if (existingMode == ModeAsk) {
    ExistingDetails details;
    existingDetails(existing, &details);
    uint32_t opened = sys.tickCount();
    answer = gView ? gView->existingFile(path, details) : ExistingCancel;
    setModeFromAnswer(answer);
    addToJobStart(sys.tickCount() - opened);
  }
  switch (existingMode) {
    case ModeOverwriteAll:
      answer = ExistingOverwrite;
      break;
    case ModeOverwriteAllOlder:
      answer = isExistingOlder(existing);
      break;
    case ModeSkipAll:
      answer = ExistingSkip;
      break;
    case ModeRenameAuto:
      return numberedTarget(path);
    default:
      break;
  }
  switch (answer) {
    case ExistingOverwrite:
      return replaceExisting(path, existing);
    case ExistingCancel:
      path[0] = 0;
      return -1;
    case ExistingRename:
      return 1;
    case ExistingSkip:
      path[0] = 0;
      return -2;
    default:
      return -1;
  }
}
