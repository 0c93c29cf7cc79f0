/*
 * Settles where a copy may be written: asks for a path or folder, deals with files already there,
 * checks the volume's space and file size limit, and only then opens the target. The two prepare
 * functions run these steps in a loop. In the checks they call, 0 means go on, 1 means choose
 * another path, and a negative value ends the attempt. The dialogs come from the view set by
 * setTargetDialogsView; without one, each request counts as declined.
 */
#include "copy/target_checks.h"

#include <cstring>
#include <string>

#include "base/boxes.h"
#include "base/messages.h"
#include "base/text.h"
#include "catalogue/item_text.h"
#include "copy/existing_files.h"

char lastChosenFolder[TargetPathSize];

namespace {

const TargetDialogsView* gView = nullptr;

// Digits the fields of the not-enough-space dialog hold.
constexpr int SpaceFigureDigits = 15;

// The extension of the name part of path, with its dot; empty when there is none.
const char* extensionOf(const char* path) {
  // Searching only the name part keeps a dot in a folder name, as in /a.b/file, from passing for
  // an extension.
  const char* name = path + folderPartLength(path);
  const char* dot = strrchr(name, '.');
  return dot ? dot : name + strlen(name);
}

}  // namespace

void spaceFigure(uint64_t bytes, char* text, size_t size, const char** unit) {
  char figure[64];
  const char* larger = byteFigure(bytes, SpaceFigureDigits, figure, sizeof figure);
  formatText(text, size, "%22s", figure);
  *unit = larger ? larger : messageText(MsgBytes);
}

void setTargetDialogsView(const TargetDialogsView* view) {
  gView = view;
}

void resetTargetChecks() {
  lastChosenFolder[0] = 0;
}

// path is both the suggestion and the result, and must have room for TargetPathSize bytes. When
// nothing is chosen it comes back empty, so the suggestion is lost.
int chooseSaveFile(char* path, SaveReplaceRule rule, SavePanel panel) {
  char folder[TargetPathSize];
  size_t split = folderPartLength(path);
  copyText(folder, sizeof folder, path);
  folder[split] = 0;
  char name[TargetPathSize];
  copyText(name, sizeof name, path + split);

  // Two pairs of texts, each ending with its NUL, and the NUL that ends the list,
  // however long the texts of MsgFiles and MsgAllFiles are.
  const char* extension = extensionOf(path);
  // The NULs are added as single characters, since a C string would end at the first one. For .vro
  // the patterns are *.vro and *.*, and the string's own terminator supplies the NUL that closes
  // the list. The text is complete before path, into which extension points, is overwritten.
  std::string filter = std::string(messageText(MsgFiles)) + " *" + extension + '\0' + "*" +
                       extension + '\0' + messageText(MsgAllFiles) + " (*.*)" + '\0' + "*.*" + '\0';
  SaveFileRequest request = {messageText(MsgSaveFileTitle),  folder, name, filter.c_str(), panel,
                             rule == SaveAsksBeforeReplacing};
  char chosen[TargetPathSize] = {};
  int answer = gView ? gView->saveFile(request, chosen, sizeof chosen) : -1;
  if (answer == 0 && chosen[0]) {
    copyText(path, TargetPathSize, chosen);
    return 0;
  }
  path[0] = 0;
  if (answer == SaveFilePathTooLong) return showError(messageText(MsgPathTooLong));
  return -1;
}

int chooseTargetFolder(const char* title, char* out) {
  char chosen[TargetPathSize] = {};
  if (!gView || gView->browseFolder(title, lastChosenFolder, chosen, sizeof chosen) != 0 ||
      !chosen[0]) {
    return -1;
  }
  copyText(out, TargetPathSize, chosen);
  // Remembered only after a successful choice, so a cancelled dialog leaves the earlier folder for
  // the next call.
  copyText(lastChosenFolder, sizeof lastChosenFolder, chosen);
  return 0;
}

namespace {

// Yes becomes 1, the callers' sign to choose again; any other answer becomes -1.
int askNotEnoughSpace(uint64_t available, uint64_t required) {
  int answer = gView ? gView->notEnoughSpace(available, required) : SpaceAnswerNo;
  return answer == SpaceAnswerYes ? 1 : -1;
}

}  // namespace

int checkTargetSpace(const char* path, uint64_t size) {
  uint64_t available = 0;
  uint64_t totalFree = 0;
  if (sys.freeSpace(path, &available, &totalFree) != 0)
    return showSystemError(messageText(MsgCapacityQueryError));
  if (available < size) return askNotEnoughSpace(available, size);
  // Only a file above the FAT32 limit needs the file system's name; one of exactly
  // Fat32MaxFileSize bytes passes. A volume that does not tell its file system is accepted without
  // a question.
  if (size <= Fat32MaxFileSize) return 0;
  char fileSystem[261] = {};
  if (sys.volumeFileSystem(path, fileSystem, sizeof fileSystem) != 0) return 0;
  if (strcmp(fileSystem, "FAT32") != 0) return 0;
  return askYesNo(messageText(MsgFat32Chosen), messageText(MsgFat32Limit),
                  messageText(MsgAskOtherPathFat32)) == AnswerYes
             ? 1
             : -1;
}

int checkSpaceForSet(const char* path, uint64_t required) {
  uint64_t available = 0;
  uint64_t totalFree = 0;
  if (sys.freeSpace(path, &available, &totalFree) != 0)
    return showSystemError(messageText(MsgCapacityQueryError));
  if (totalFree >= required) return 0;
  return askNotEnoughSpace(totalFree, required);
}

// Every new choice goes through all the checks again, as the new path may lie on another volume or
// name another existing file. The target is opened last, so a path turned down on the way is never
// opened here.
int prepareSingleTarget(char* path, uint64_t size) {
  while (true) {
    if (chooseSaveFile(path) != 0) return -1;
    if (checkPathLength(path) != 0) return -1;
    int existing = resolveExistingSingle(path);
    if (existing < 0) return -1;
    if (existing == 1) continue;
    int space = checkTargetSpace(path, size);
    if (space < 0) return -1;
    if (space == 1) continue;
    return openTargetFile(path);
  }
}

// The first round takes path as given and asks for a new one only when a check returns 1; from
// then on it works like prepareSingleTarget.
int prepareTreeTarget(char* path, uint64_t size) {
  for (bool first = true;; first = false) {
    int existing = 0;
    if (first) {
      existing = resolveExistingInTree(path);
    } else {
      // A path the user typed is asked about whatever answer holds for the copy.
      if (chooseSaveFile(path) != 0) return -1;
      if (checkPathLength(path) != 0) return -1;
      existing = resolveExistingSingle(path);
    }
    // Tested before the general failure, so that the caller can tell -2 from -1.
    if (existing == -2) return -2;
    if (existing < 0) return -1;
    if (existing == 1) continue;
    int space = checkTargetSpace(path, size);
    if (space < 0) return -1;
    if (space == 1) continue;
    return openTargetFile(path);
  }
}
