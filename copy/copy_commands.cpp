#include "copy/copy_commands.h"

#include <cstring>
#include <functional>
#include <vector>

#include "base/boxes.h"
#include "base/main_view.h"
#include "base/messages.h"
#include "base/progress.h"
#include "base/saturated.h"
#include "base/text.h"
#include "catalogue/selection.h"
#include "catalogue/title_join.h"
#include "catalogue/tree_control.h"
#include "copy/copy_options.h"
#include "copy/existing_files.h"
#include "copy/extract.h"
#include "copy/manifest.h"
#include "copy/rescue.h"
#include "copy/safe_name.h"
#include "copy/target_checks.h"
#include "disk/disk_reopen.h"
#include "disk/recorder_disk.h"
#include "settings/settings.h"

CopyJob copyJob;
CopySummary copySummary;
char lastSingleTarget[TargetPathSize];

namespace {

bool isFolderKind(uint16_t kind) {
  return kind == KindFolder || kind == KindTitle;
}

uint64_t ceilDiv(uint64_t size, uint64_t unit) {
  return size / unit + (size % unit != 0);
}

// The node of a tree item, or -1 after MsgTreeItemError.
int nodeIndexOf(TreeItem item) {
  int index = nodeOfItem(item);
  if (index < 0) return -1;
  if (static_cast<uint32_t>(index) >= nodeStore.count)
    return showError(messageText(MsgTreeItemError));
  return index;
}

// Creates folder unless something of that name exists. 0, or -1 after MsgCreateFolderError.
int makeTargetFolder(const char* folder) {
  if (!fileExists(folder) && sys.createFolder(folder) != 0) {
    return showError(folder, messageText(MsgCreateFolderError));
  }
  return 0;
}

// out (TargetPathSize) = the folder that a folder's items are written into below
// parent: the safe name, or where a file has that name (a file with items below it
// took it first) the first numbered variant that is a folder or free; created when
// free. 0, or -1 after MsgPathTooLong or MsgCreateFolderError.
int itemsFolder(char* out, const char* parent, const char* name) {
  char folder[TargetPathSize];
  if (joinSafeName(folder, parent, name) != 0) return -1;
  copyText(out, TargetPathSize, folder);
  FileEntry found;
  for (unsigned long n = 1; fileExists(out, &found) && !found.isFolder; ++n) {
    if (numberedPath(folder, n, out, TargetPathSize) != 0) {
      return showError(folder, "", messageText(MsgPathTooLong));
    }
  }
  return makeTargetFolder(out);
}

void addFileToJob(const CatalogueNode& node) {
  copyJob.progressClusters =
      addSaturated32(copyJob.progressClusters, largeClustersOf(node.info.size));
  copyJob.targetClusters =
      addSaturated(copyJob.targetClusters, ceilDiv(node.info.size, copyJob.targetClusterSize));
  copyJob.fileCount += 1;
}

// A title folder copied as one file: a file node of the joined name, size and date,
// and its parts in part order.
struct JoinedCopy {
  CatalogueNode node;
  std::vector<CopyPart> parts;
};

// Whether the title folder node is copied as one file; out then describes it.
bool joinedCopyOf(int index, JoinedCopy* out) {
  if (!copyOptions.join || index < 0 || static_cast<uint32_t>(index) >= nodeStore.count)
    return false;
  if (nodeStore.nodes[index].info.kind != KindTitle) return false;
  JoinedTitle joined;
  if (joinTitle(index, &joined) != 0) return false;
  out->node = nodeStore.nodes[index];
  copyText(out->node.name, sizeof out->node.name, joined.name);
  out->node.info = joined.info;
  out->parts.clear();
  for (int part : joined.parts)
    out->parts.push_back(chainPart(nodeStore.nodes[part].info));
  return true;
}

// A chosen title folder is copied as one file when every part of it is chosen;
// otherwise its chosen parts are copied one by one.
bool chosenJoinedCopyOf(int index, JoinedCopy* out) {
  if (!joinedCopyOf(index, out) || nodeStore.nodes[index].chosenMark == 0) return false;
  for (uint32_t i = 0; i < nodeStore.count; ++i) {
    const CatalogueNode& node = nodeStore.nodes[i];
    if (node.titleNode == index && node.info.kind != KindTitle && node.chosenMark == 0)
      return false;
  }
  return true;
}

void addJoinedToJob(const JoinedCopy& joined) {
  for (const CopyPart& part : joined.parts)
    copyJob.progressClusters = addSaturated32(copyJob.progressClusters, largeClustersOf(part.size));
  copyJob.targetClusters = addSaturated(copyJob.targetClusters,
                                        ceilDiv(joined.node.info.size, copyJob.targetClusterSize));
  copyJob.fileCount += 1;
}

// What the copy options keep of a copy that has its final name. 0, or -1 after a
// message.
int recordFinishedCopy(const char* path) {
  if (manifestWanted()) finishManifestFile(path);
  if (copyOptions.rescue) return finishRescueFile(path);
  return 0;
}

// Steps of one file of a folder or group copy, from the target checks to the close;
// parts are its bytes (a plain file's chain when null): the parts of a title folder
// copied as the one file node, or the clusters of a recovered recording.
// 0 when the file was copied or skipped, -1 when the copy stops.
int copyTreeFile(const CatalogueNode& node, char* path,
                 const std::vector<CopyPart>* pieces = nullptr) {
  setCurrentNode(&node);
  int prepared = prepareTreeTarget(path, node.info.size);
  if (prepared == -1) return -1;
  copyJob.filesDone += 1;
  char text[512];
  formatText(text, sizeof text, "%s:   %u  ( %u )", messageText(MsgCopyingFile), copyJob.filesDone,
             copyJob.fileCount);
  // A plain file is the one part of its copy.
  CopyPart plain = chainPart(node.info);
  const CopyPart* parts = pieces ? pieces->data() : &plain;
  size_t partCount = pieces ? pieces->size() : 1;
  int result = 0;
  if (prepared == -2) {
    for (size_t i = 0; i < partCount; ++i)
      skipFileProgress(parts[i].size);
  } else {
    result = extractParts(parts, partCount, node.info, text, path);
    // A file that is not whole leaves nothing behind; a whole one takes its name.
    if (finishTarget(result == 0) != 0) result = -1;
    if (result == 0) result = recordFinishedCopy(path);
    if (result == 0) markFileFinished();
  }
  const CopyProgress* hooks = installedCopyProgress();
  if (hooks) hooks->endFile();
  if (result != 0) return -1;
  if (prepared == -2) {
    copySummary.filesSkipped += 1;
  } else {
    copySummary.filesCopied += 1;
    copySummary.bytesCopied = addSaturated(copySummary.bytesCopied, node.info.size);
  }
  return 0;
}

// The title folder as one file in folder. 0, or -1 when the copy stops.
int copyJoinedInto(JoinedCopy& joined, const char* folder) {
  char path[TargetPathSize];
  if (joinSafeName(path, folder, joined.node.name) != 0) return -1;
  if (checkPathLength(path) != 0) return -1;
  return copyTreeFile(joined.node, path, &joined.parts);
}

// Steps 1 to 5 shared by the folder and the group copy: the target folder, the
// cluster size of its volume, the reset totals. 0, or -1 (cancelled or failed).
int chooseSetTarget(char* chosen, char* base) {
  if (chooseTargetFolder(messageText(MsgChooseTargetFolder), chosen) != 0) return -1;
  repaintMainWindow();
  installCopyProgress(&doubleProgressHooks);
  uint32_t clusterSize = 0;
  if (sys.clusterSize(chosen, &clusterSize) != 0 || clusterSize == 0) {
    return showSystemError(messageText(MsgCapacityQueryError));
  }
  copyJob = CopyJob{};
  copyJob.targetClusterSize = clusterSize;
  copyText(base, TargetPathSize, chosen);
  size_t length = strlen(base);
  if (length > 0 && isPathSeparator(base[length - 1])) base[length - 1] = 0;
  return 0;
}

// For every node: whether it is a chosen title folder copied as one file.
std::vector<bool> chosenJoinedTitles() {
  std::vector<bool> joined(nodeStore.count, false);
  if (!copyOptions.join) return joined;
  JoinedCopy copy;
  for (uint32_t i = 0; i < nodeStore.count; ++i)
    joined[i] = chosenJoinedCopyOf(static_cast<int>(i), &copy);
  return joined;
}

// A chosen title folder as one file in folder; then its parts and the title folder
// leave the list. 0, or -1 when the copy stops.
int copyChosenTitle(int title, const char* folder) {
  JoinedCopy joined;
  if (!joinedCopyOf(title, &joined)) return showError(messageText(MsgListError));
  if (copyJoinedInto(joined, folder) != 0) return -1;
  CatalogueNode& titleNode = nodeStore.nodes[title];
  for (uint32_t i = 0; i < nodeStore.count; ++i) {
    const CatalogueNode& part = nodeStore.nodes[i];
    if (part.titleNode != title || part.info.kind == KindTitle || part.chosenMark == 0) continue;
    if (titleNode.chosenParts > 0 && --titleNode.chosenParts == 0) unchooseCopied(title);
    unchooseCopied(static_cast<int>(i));
  }
  if (titleNode.chosenMark != 0) unchooseCopied(title);
  return 0;
}

// The user's list of checksums in the copy's target folder gets what this command
// copied whole, also when it stopped.
void addChecksums(const char* folder) {
  if (settings.writeChecksumList && !manifestEntries().empty()) addToChecksumList(folder);
}

uint64_t requiredSpace() {
  return multiplySaturated(copyJob.targetClusters, copyJob.targetClusterSize);
}

// What every folder or group copy does around its files: the target folder chosen (again
// when the user wants another place after the not-enough-space dialog), the files
// counted, the space of the set tested, the double progress dialog under title around
// the copy, and the list of checksums. count and copy get the chosen folder. 0, or -1.
int copySet(const std::function<int(const char* base)>& count,
            const std::function<int(const char* base)>& copy, const char* title) {
  copySummary = CopySummary{};
  resetWrittenTargets();
  while (true) {
    char chosen[TargetPathSize];
    char base[TargetPathSize];
    if (chooseSetTarget(chosen, base) != 0) break;
    if (count(base) != 0) break;
    int space = checkSpaceForSet(chosen, requiredSpace());
    if (space == 1) continue;
    if (space < 0) break;
    openDoubleProgress(copyJob.progressClusters, title);
    int result = copy(base);
    if (result == 0) markCopyFinished();
    closeDoubleProgress();
    installCopyProgress(nullptr);
    addChecksums(base);
    return result;
  }
  installCopyProgress(nullptr);
  return -1;
}

}  // namespace

void resetCopyCommands() {
  lastSingleTarget[0] = 0;
  copyOptions = CopyOptions{};
  copyJob = CopyJob{};
  copySummary = CopySummary{};
  installCopyProgress(nullptr);
}

int copyCommand() {
  // A disk that a failed read closed is opened again, if it is still the same.
  if (reopenRecorderDisk() != 0) return -1;
  if (selection.chosenCount == 0) return copyItem(tree().caret());
  resetExistingMode();
  resetRescueReport();
  resetManifest();
  return copyChosenFiles();
}

int copyItem(TreeItem item) {
  if (reopenRecorderDisk() != 0) return -1;
  resetExistingMode();
  resetRescueReport();
  resetManifest();
  if (item == NoItem) return showError(messageText(MsgNothingChosen));
  int index = nodeIndexOf(item);
  if (index < 0) return -1;
  const CatalogueNode& node = nodeStore.nodes[index];
  if (isFolderKind(node.info.kind)) return copyFolder(item, node.name);
  return copySingleFile(index);
}

int copySingleFile(int index) {
  copySummary = CopySummary{};
  const CatalogueNode& node = nodeStore.nodes[index];
  char path[TargetPathSize];
  copyText(path, sizeof path, lastSingleTarget);
  path[folderPartLength(path)] = 0;
  char safe[SafeNameSize];
  safeName(node.name, safe, sizeof safe);
  if (strlen(path) + strlen(safe) >= sizeof path) path[0] = 0;
  appendText(path, sizeof path, safe);

  setCurrentNode(&node);
  resetWrittenTargets();
  int prepared = prepareSingleTarget(path, node.info.size);
  copyText(lastSingleTarget, TargetPathSize, path);
  if (prepared != 0) return -1;
  repaintMainWindow();
  installCopyProgress(&singleProgressHooks);
  int result = extractFile(node.info, messageText(MsgCopyingFile), path);
  if (finishTarget(result == 0) != 0) result = -1;
  if (result == 0) result = recordFinishedCopy(path);
  if (result == 0) markFileFinished();
  singleProgressHooks.endFile();
  installCopyProgress(nullptr);
  char folder[TargetPathSize];
  copyText(folder, sizeof folder, path);
  folder[folderPartLength(folder)] = 0;
  addChecksums(folder[0] ? folder : ".");
  if (result != 0) return -1;
  copySummary.filesCopied = 1;
  copySummary.bytesCopied = node.info.size;
  return 0;
}

int copyFolder(TreeItem item, const char* folderName) {
  char title[1024];
  formatText(title, sizeof title, "%s:  %s", messageText(MsgCopyingFolder), folderName);
  return copySet([&](const char* base) { return countFolderFiles(item, base, folderName, 0); },
                 [&](const char* base) { return copyFolderFiles(item, base, folderName); }, title);
}

int countFolderFiles(TreeItem item, const char* parentPath, const char* folderName, int level) {
  (void)parentPath;
  (void)folderName;
  JoinedCopy joined;
  if (copyOptions.join && joinedCopyOf(nodeOfItem(item), &joined)) {
    addJoinedToJob(joined);
    return 0;
  }
  TreeItem child = tree().firstChild(item);
  if (child == NoItem) return level == 0 ? showError(messageText(MsgFolderEmpty)) : 0;
  for (; child != NoItem; child = tree().nextSibling(child)) {
    int index = nodeIndexOf(child);
    if (index < 0) return -1;
    const CatalogueNode& node = nodeStore.nodes[index];
    if (!isFolderKind(node.info.kind)) addFileToJob(node);
    // A folder's items, and those of a file that has items below it.
    if (isFolderKind(node.info.kind) || tree().firstChild(child) != NoItem) {
      if (countFolderFiles(child, parentPath, node.name, level + 1) != 0) return -1;
    }
  }
  return 0;
}

int copyFolderFiles(TreeItem item, const char* parentPath, const char* folderName) {
  JoinedCopy joined;
  if (copyOptions.join && joinedCopyOf(nodeOfItem(item), &joined)) {
    return copyJoinedInto(joined, parentPath);
  }
  TreeItem child = tree().firstChild(item);
  if (child == NoItem) return 0;
  char folder[TargetPathSize];
  if (itemsFolder(folder, parentPath, folderName) != 0) return -1;
  for (; child != NoItem; child = tree().nextSibling(child)) {
    int index = nodeIndexOf(child);
    if (index < 0) return -1;
    const CatalogueNode& node = nodeStore.nodes[index];
    if (isFolderKind(node.info.kind)) {
      if (copyFolderFiles(child, folder, node.name) != 0) return -1;
      continue;
    }
    char path[TargetPathSize];
    if (joinSafeName(path, folder, node.name) != 0) return -1;
    if (checkPathLength(path) != 0) return -1;
    if (copyTreeFile(node, path) != 0) return -1;
    // A file with items below it (a damaged root whose first record is a file): its
    // items go into a folder named as the file, numbered as the file took the name.
    if (copyFolderFiles(child, folder, node.name) != 0) return -1;
  }
  return 0;
}

int copyChosenFiles() {
  return copySet([](const char*) { return countChosenFiles(); }, copyChosenList,
                 messageText(MsgCopyingChosenFiles));
}

int countChosenFiles() {
  std::vector<bool> joined = chosenJoinedTitles();
  uint32_t joinedParts = 0;  // chosen files copied within a joined title
  uint32_t joinedFiles = 0;
  JoinedCopy copy;
  for (uint32_t i = 0; i < nodeStore.count; ++i) {
    const CatalogueNode& node = nodeStore.nodes[i];
    if (node.chosenMark == 0) continue;
    if (node.info.kind == KindTitle) {
      if (joined[i] && joinedCopyOf(static_cast<int>(i), &copy)) {
        addJoinedToJob(copy);
        joinedParts += static_cast<uint32_t>(copy.parts.size());
        joinedFiles += 1;
      }
    } else if (node.titleNode == 0 || node.titleNode >= nodeStore.count ||
               !joined[node.titleNode]) {
      addFileToJob(node);
    }
  }
  if (copyJob.fileCount - joinedFiles + joinedParts != selection.chosenCount)
    return showError(messageText(MsgListError));
  return 0;
}

int copyChosenList(const char* targetFolder) {
  std::vector<bool> joined = chosenJoinedTitles();
  for (uint32_t i = 0; i < nodeStore.count; ++i) {
    const CatalogueNode& node = nodeStore.nodes[i];
    if (node.chosenMark == 0 || node.info.kind == KindTitle) continue;
    if (node.titleNode != 0 && node.titleNode < nodeStore.count && joined[node.titleNode]) {
      // The whole title as one file, where its first part stands in the list.
      if (copyChosenTitle(node.titleNode, targetFolder) != 0) return -1;
      continue;
    }
    char folder[TargetPathSize];
    copyText(folder, sizeof folder, targetFolder);
    bool inTitle = node.titleNode != 0 && node.titleNode < nodeStore.count;
    if (inTitle) {
      if (joinSafeName(folder, targetFolder, nodeStore.nodes[node.titleNode].name) != 0) return -1;
      if (makeTargetFolder(folder) != 0) return -1;
    }
    char path[TargetPathSize];
    if (joinSafeName(path, folder, node.name) != 0) return -1;
    if (checkPathLength(path) != 0) return -1;
    if (copyTreeFile(node, path) != 0) return -1;
    if (inTitle) {
      // Parts chosen one by one were never counted on the title folder: the count
      // stops at 0 instead of wrapping round.
      CatalogueNode& title = nodeStore.nodes[node.titleNode];
      if (title.chosenParts > 0 && --title.chosenParts == 0) unchooseCopied(node.titleNode);
    }
    unchooseCopied(static_cast<int>(i));
  }
  return 0;
}

int copyListedFiles(const std::vector<ListedFile>& files, const char* title) {
  if (reopenRecorderDisk() != 0) return -1;
  resetRescueReport();
  resetManifest();
  auto count = [&](const char*) {
    for (const ListedFile& file : files)
      addFileToJob(file.node);
    return 0;
  };
  auto copy = [&](const char* base) {
    for (const ListedFile& file : files) {
      char path[TargetPathSize];
      std::vector<CopyPart> parts = {{file.node.info.size, 0, &file.clusters, file.firstOffset}};
      if (joinSafeName(path, base, file.node.name) != 0 || checkPathLength(path) != 0 ||
          copyTreeFile(file.node, path, &parts) != 0) {
        return -1;
      }
    }
    return 0;
  };
  return copySet(count, copy, title);
}
