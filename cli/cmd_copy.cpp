// ravelin copy --to PATH ITEM...: the Copy command on items named by their tree paths.
// One file is a single-file copy whose save-file dialog answers PATH; one folder or
// title folder is a folder copy into PATH; several items are chosen through the
// selection list and copied into PATH. The dialogs of the copy are answered here:
// existing files by --existing or at the terminal, another place never. --rescue,
// --join and --manifest set the engine's copy options; the damaged copies and the
// manifest are told and written at the end.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "base/boxes.h"
#include "base/messages.h"
#include "base/text.h"
#include "catalogue/item_text.h"
#include "catalogue/node_store.h"
#include "catalogue/selection.h"
#include "cli/command_registry.h"
#include "cli/console_copy.h"
#include "cli/console_views.h"
#include "cli/sha256_openssl.h"
#include "cli/tree_paths.h"
#include "copy/copy_commands.h"
#include "copy/copy_options.h"
#include "copy/existing_files.h"
#include "copy/manifest.h"
#include "copy/rescue.h"
#include "copy/target_checks.h"

namespace {

std::string gTo;
std::string gExisting = "ask";
std::vector<std::string> gItems;
bool gRescue = false;
bool gJoin = false;
std::string gManifest;

bool gSingle = false;  // a single-file copy: the first save-file dialog answers PATH
bool gSkippedSingle = false;

void setup(CLI::App& command) {
  command.add_option("--to", gTo, "The file or folder to copy to")->required();
  command
      .add_option("--existing", gExisting,
                  "What to do with files that exist already: ask (at a terminal; "
                  "without one the copy is cancelled), overwrite, older, skip or rename")
      ->check(CLI::IsMember({"ask", "overwrite", "older", "skip", "rename"}));
  command.add_flag("--rescue", gRescue,
                   "Go on past unreadable sectors: read them again one by one, fill those that "
                   "stay unreadable with zeros, list every damaged copy and its unreadable byte "
                   "ranges (also in NAME.bad beside it); exit status 3 when a copy is damaged");
  command.add_flag("--join", gJoin,
                   "Copy every title folder as one file: its parts one after the other, named "
                   "as the title with .vro");
  command.add_option("--manifest", gManifest,
                     "Write the SHA-256 of every copied file to FILE as sha256sum -c reads it, "
                     "with paths relative to the target folder");
  command.add_option("items", gItems, "Items as ravelin list --json names them")->required();
}

bool terminalAnswers() {
  return isatty(STDIN_FILENO) != 0;
}

// One letter typed at the terminal; 0 when there is none.
char readChoice() {
  fflush(stderr);
  char reply[16] = {};
  if (!fgets(reply, sizeof reply, stdin)) return 0;
  return reply[0];
}

bool isFolder(const std::string& path) {
  FileEntry entry;
  return sys.findFile(path.c_str(), &entry) == 1 && entry.isFolder;
}

int answerText(const std::string& text, char* out, size_t size) {
  if (text.empty() || text.size() >= size) return -1;
  memcpy(out, text.c_str(), text.size() + 1);
  return 0;
}

int saveFile(const SaveFileRequest& request, char* path, size_t size) {
  std::string proposed = std::string(request.folder) + request.name;
  if (gSingle) {
    gSingle = false;
    std::string target = gTo;
    if (isFolder(gTo)) {
      target = gTo;
      if (!target.empty() && target.back() != sys.separator) target += sys.separator;
      target += request.name;
    }
    return answerText(target, path, size);
  }
  // Asked again: for another name of a file that exists, the numbered name of Rename
  // auto; there is no other place to offer.
  if (!fileExists(proposed.c_str())) {
    fprintf(stderr, "ravelin: no other place for %s\n", proposed.c_str());
    return -1;
  }
  char numbered[TargetPathSize];
  copyText(numbered, sizeof numbered, proposed.c_str());
  if (autoRenameTarget(numbered) != 0) return -1;
  return answerText(numbered, path, size);
}

int replaceFile(const char* path) {
  if (gExisting == "overwrite") return ReplaceTheFile;
  if (gExisting == "rename") return ReplaceOtherName;
  FileEntry existing;
  if (gExisting == "older" && fileExists(path, &existing) &&
      isExistingOlder(existing) == ExistingOverwrite) {
    return ReplaceTheFile;
  }
  if (gExisting != "ask") {
    gSkippedSingle = true;
    return ReplaceCancel;
  }
  fprintf(stderr, "%s\n  %s\n  %s\n", messageText(MsgAttention), path, messageText(MsgFileExists));
  if (!terminalAnswers()) return ReplaceCancel;
  fprintf(stderr, "  [r] %s  [o] %s  [c] %s: ", messageText(MsgReplaceFile),
          messageText(MsgOtherName), messageText(MsgCancelCopying));
  switch (readChoice()) {
    case 'r':
      return ReplaceTheFile;
    case 'o':
      return ReplaceOtherName;
    default:
      return ReplaceCancel;
  }
}

int existingFile(const char* path, const ExistingDetails& details) {
  if (gExisting == "overwrite") return ExistingOverwriteAll;
  if (gExisting == "older") return ExistingOverwriteOlder;
  if (gExisting == "skip") return ExistingSkipAll;
  if (gExisting == "rename") return ExistingRenameAuto;
  fprintf(stderr, "%s\n  %s\n  %s\n", messageText(MsgAttention), path, messageText(MsgFileExists));
  fprintf(stderr, "  %-16s%s%s   %s\n", messageText(MsgExistingFile), details.existingSizeText,
          details.existingUnit, details.existingDateText);
  fprintf(stderr, "  %-16s%s%s   %s\n", messageText(MsgNewFile), details.newSizeText,
          details.newUnit, details.newDateText);
  if (!terminalAnswers()) return ExistingCancel;
  fprintf(stderr, "  [o] %s  [a] %s  [n] %s\n  [s] %s  [k] %s  [r] %s  [u] %s  [c] %s: ",
          messageText(MsgOverwrite), messageText(MsgOverwriteAll),
          messageText(MsgOverwriteAllOlder), messageText(MsgSkip), messageText(MsgSkipAll),
          messageText(MsgRename), messageText(MsgRenameAuto), messageText(MsgCancelCopying));
  switch (readChoice()) {
    case 'o':
      return ExistingOverwrite;
    case 'a':
      return ExistingOverwriteAll;
    case 'n':
      return ExistingOverwriteOlder;
    case 's':
      return ExistingSkip;
    case 'k':
      return ExistingSkipAll;
    case 'r':
      return ExistingRename;
    case 'u':
      return ExistingRenameAuto;
    default:
      return ExistingCancel;
  }
}

const TargetDialogsView gTargets = {saveFile, browseAnswer, notEnoughSpaceAnswer};
const ExistingFilesView gExistingView = {replaceFile, existingFile};

// Chooses the item as a double click does; an item chosen already stays chosen.
bool chooseItem(TreeItem item, const std::string& path) {
  intptr_t param = -1;
  tree().getItem(item, nullptr, 0, nullptr, &param, nullptr);
  const CatalogueNode& node = nodeStore.nodes[param];
  if (node.info.kind == KindFolder) {
    fprintf(stderr,
            "ravelin: %s is a folder: among several items only files and title folders "
            "can be chosen\n",
            path.c_str());
    return false;
  }
  if (node.chosenMark != 0) return true;
  tree().select(item);
  return chooseByDoubleClick(false);
}

void printSummary(int result) {
  char bytes[64];
  snprintf(bytes, sizeof bytes, "%llu", static_cast<unsigned long long>(copySummary.bytesCopied));
  unsigned skipped = copySummary.filesSkipped + (gSkippedSingle ? 1 : 0);
  std::string damaged;
  if (gRescue) damaged = std::to_string(damagedCopies().size()) + " damaged, ";
  printf("%s: %u file%s copied (%s bytes), %u skipped, %sto %s\n", result == 0 ? "Done" : "Stopped",
         copySummary.filesCopied, copySummary.filesCopied == 1 ? "" : "s", bytes, skipped,
         damaged.c_str(), gTo.c_str());
}

// The folder the manifest's paths are relative to: the single copy's folder, or PATH.
std::string manifestBase(bool single) {
  if (!single) return gTo;
  std::string folder(lastSingleTarget, folderPartLength(lastSingleTarget));
  return folder.empty() ? "." : folder;
}

int run() {
  if (scanRecorderDisk() != 0) return 1;
  std::vector<TreeItem> items;
  for (const std::string& path : gItems) {
    TreeItem item = path.empty() ? NoItem : itemByPath(path);
    if (item == NoItem) {
      fprintf(stderr, "ravelin: no item %s\n", path.c_str());
      return 2;
    }
    items.push_back(item);
  }
  answerBrowseWith(gTo);
  setTargetDialogsView(&gTargets);
  setExistingFilesView(&gExistingView);
  copyOptions.rescue = gRescue;
  copyOptions.join = gJoin;
  copyOptions.manifest = !gManifest.empty();
  // The hash for --manifest, and for the list of checksums the user may have chosen.
  setSha256View(opensslSha256());

  bool single = false;
  if (items.size() == 1) {
    intptr_t param = -1;
    tree().getItem(items[0], nullptr, 0, nullptr, &param, nullptr);
    uint16_t kind = nodeStore.nodes[param].info.kind;
    gSingle = kind != KindFolder && kind != KindTitle;
    single = gSingle;
    tree().select(items[0]);
  } else {
    for (size_t i = 0; i < items.size(); ++i) {
      if (!chooseItem(items[i], gItems[i])) return 2;
    }
  }
  uint32_t errorsBefore = errorBoxesShown();
  setInterruptAborts(true);
  int result = copyCommand();
  setInterruptAborts(false);
  if (gSkippedSingle) result = 0;
  printSummary(result);
  if (gRescue) printDamagedCopies();
  int status = copyStatus(result, errorsBefore);
  // What was copied whole is listed even when the copy stopped.
  if (!gManifest.empty() && writeManifestFile(gManifest, manifestBase(single)) != 0) return 1;
  return status;
}

RegisterCommand gCopy({"copy", "Copy files or folders of the recorder disk to PATH", setup, run});

}  // namespace
