#include "app/menu_commands.h"

#include <iterator>

#include "app/disk_image.h"
#include "app/main_window.h"
#include "app/recovery_view.h"
#include "app/sample_play.h"
#include "base/boxes.h"
#include "base/message_ids.h"
#include "base/messages.h"
#include "base/progress.h"
#include "base/report_file.h"
#include "base/shell_open.h"
#include "base/text.h"
#include "catalogue/item_text.h"
#include "catalogue/node_store.h"
#include "catalogue/selection.h"
#include "catalogue/tree_control.h"
#include "copy/copy_commands.h"
#include "copy/copy_options.h"
#include "copy/manifest.h"
#include "copy/rescue.h"
#include "copy/target_checks.h"
#include "copy/target_path.h"
#include "disk/disk_reopen.h"
#include "disk/recorder_disk.h"
#include "platform/system.h"
#include "recover/hole_times.h"
#include "recover/recovery.h"
#include "settings/config_file.h"
#include "settings/settings.h"

namespace {

const MenuItem gItems[] = {
    {CommandCopyJoined, MsgCopyAsOneFile, false},
    {CommandRescueCopy, MsgCopyPastUnreadable, false},
    {CommandRecover, MsgRecoverDeleted, false},
    {CommandPlaySample, MsgPlaySample, false},
    {0, 0, false},
    {CommandMakeImage, MsgMakeImageCommand, false},
    {CommandOpenImage, MsgOpenImageCommand, false},
    {0, 0, false},
    {CommandChecksumList, MsgSha256List, true},
};

const MenuCommandsView* gView = nullptr;

// The node of the item (NoItem: the tree's selected item), or -1; asking tells the user
// nothing.
int itemNode(TreeItem item) {
  if (item == NoItem) item = tree().caret();
  intptr_t param = -1;
  if (item == NoItem || tree().getItem(item, nullptr, 0, nullptr, &param, nullptr) != 0) return -1;
  if (param < 0 || static_cast<uint32_t>(param) >= nodeStore.count) return -1;
  return static_cast<int>(param);
}

// A disk was found and, if a failed read closed it, was not found gone when it was
// opened again: the commands that read it can run.
bool diskKnown() {
  return !noDisk && recorderDisk.fs1ClusterCount != NoDiskClusterCount && !recorderDiskGone();
}

int copyJoined(TreeItem item) {
  CopyOptions before = copyOptions;
  copyOptions.join = true;
  int result = copyItem(item != NoItem ? item : tree().caret());
  copyOptions = before;
  return result;
}

// The item's copy, or from the system menu what the Copy button copies.
int rescueCopy(TreeItem item) {
  CopyOptions before = copyOptions;
  copyOptions.rescue = true;
  int result = item != NoItem ? copyItem(item) : copyCommand();
  copyOptions = before;
  // Damaged copies are kept, also when the copy stopped later: the user is told of
  // them. A copy that stopped with none has told its reason already.
  if (!damagedCopies().empty()) {
    if (gView) gView->showRescueReport(rescueReportText(sys.lineEnd).c_str());
  } else if (result == 0) {
    showWarning(messageText(MsgCopyComplete));
  }
  return result;
}

// The search runs once: the window opened again shows what it kept, until the user
// searches again from the window.
int recover() {
  if (reopenRecorderDisk() != 0) return -1;
  const RecoveryList* kept = checkKeptRecoveries();
  if (!kept) {
    if (searchRecoveries(messageText(MsgSearchingFreeClusters), false) != 0) return -1;
    kept = keptRecoveries();
  }
  if (!kept) return -1;
  // Nothing found is said only of a search that read everything it looked at; an empty
  // list is not kept, so that the next opening searches again.
  if (kept->items.empty() && kept->end == SearchFinished && kept->unreadable == 0) {
    forgetRecoveries();
    showWarning(messageText(MsgNothingRecovered));
    return 0;
  }
  if (gView) gView->showRecoveries(*kept);
  return 0;
}

int toggleChecksumList() {
  settings.writeChecksumList = settings.writeChecksumList ? 0 : 1;
  return writeConfigFile();
}

}  // namespace

const MenuItem* menuItems(int* count) {
  *count = static_cast<int>(std::size(gItems));
  return gItems;
}

bool menuCommandEnabled(int command, TreeItem item) {
  if (!mainMayClose) return false;
  switch (command) {
    case CommandCopyJoined: {
      int node = diskKnown() ? itemNode(item) : -1;
      return node >= 0 && nodeStore.nodes[node].info.kind == KindTitle;
    }
    case CommandRescueCopy:
      if (!diskKnown()) return false;
      return item != NoItem ? itemNode(item) >= 0
                            : selection.chosenCount > 0 || itemNode(NoItem) >= 0;
    case CommandRecover:
    case CommandMakeImage:
      return diskKnown();
    case CommandOpenImage:
      return true;
    case CommandPlaySample:
      return diskKnown() && nodeHasSample(itemNode(item));
    case CommandChecksumList:
      return manifestAvailable();
  }
  return false;
}

bool menuCommandChecked(int command) {
  return command == CommandChecksumList && settings.writeChecksumList != 0 && manifestAvailable();
}

int menuCommandMessage(int command, TreeItem item) {
  for (const MenuItem& entry : gItems) {
    if (entry.command != command || command == 0) continue;
    if (command == CommandRescueCopy && item == NoItem && selection.chosenCount > 0)
      return MsgCopyChosenPastUnreadable;
    return entry.message;
  }
  return 0;
}

int runMenuCommand(int command, TreeItem item) {
  if (!menuCommandEnabled(command, item)) return -1;
  switch (command) {
    case CommandCopyJoined:
      return copyJoined(item);
    case CommandRescueCopy:
      return rescueCopy(item);
    case CommandRecover:
      return recover();
    case CommandPlaySample:
      return playNodeSample(itemNode(item));
    case CommandChecksumList:
      return toggleChecksumList();
    case CommandMakeImage:
      return makeImageCommand();
    case CommandOpenImage:
      return openImageCommand();
  }
  return -1;
}

void setMenuCommandsView(const MenuCommandsView* view) {
  gView = view;
}

std::string rescueReportText(const char* lineEnd) {
  std::string text;
  for (const DamagedCopy& copy : damagedCopies()) {
    text += copy.path + lineEnd;
    text += std::string("    ") + messageText(MsgUnreadableBytes) + " " +
            groupedFigure(holeBytes(copy.holes)) + "  (" + copy.path + DamageListExtension + ")" +
            lineEnd;
    std::string ranges = holeLines(copy.holes, lineEnd);
    // Beside each range, the recording's times of the hole where its packs tell them.
    std::vector<std::string> times = holeTimes(copy.path.c_str(), copy.holes);
    size_t hole = 0;
    for (size_t at = 0; at < ranges.size(); ++hole) {
      size_t end = ranges.find(lineEnd, at);
      if (end == std::string::npos) end = ranges.size();
      std::string time = hole < times.size() && !times[hole].empty() ? "  " + times[hole] : "";
      text += "    " + ranges.substr(at, end - at) + time + lineEnd;
      at = end + std::char_traits<char>::length(lineEnd);
    }
  }
  return text;
}

int saveRescueReport() {
  char path[TargetPathSize];
  copyText(path, sizeof path, RescueReportName);
  if (chooseSaveFile(path, SaveAsksBeforeReplacing) != 0) return -1;
  return writeReportFile(path, rescueReportText(sys.lineEnd));
}

int openRescueFolder() {
  const std::vector<DamagedCopy>& copies = damagedCopies();
  if (copies.empty()) return -1;
  std::string folder = copies.front().path.substr(0, folderPartLength(copies.front().path.c_str()));
  // The folder without its last separator, unless it is a drive's or the root's own.
  if (folder.size() > 1 && isPathSeparator(folder.back()) && folder[folder.size() - 2] != ':')
    folder.pop_back();
  return openWithUserProgram(folder.c_str());
}
