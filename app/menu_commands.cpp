#include "app/menu_commands.h"

#include <iterator>

#include "base/boxes.h"
#include "base/main_window.h"
#include "base/messages.h"
#include "base/progress.h"
#include "catalogue/item_text.h"
#include "catalogue/node_store.h"
#include "catalogue/selection.h"
#include "catalogue/tree_control.h"
#include "copy/copy_commands.h"
#include "copy/copy_options.h"
#include "copy/manifest.h"
#include "copy/rescue.h"
#include "disk/disk_reopen.h"
#include "disk/recorder_disk.h"
#include "platform/system.h"
#include "recover/recovery.h"
#include "recover/saved_search.h"
#include "settings/config_file.h"
#include "settings/settings.h"

namespace {

const MenuItem gItems[] = {
    {CommandCopyJoined, 165, false},  {CommandRescueCopy, 166, false},
    {CommandRecover, 167, false},     {0, 0, false},
    {CommandChecksumList, 168, true},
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
    showWarning(messageText(172));
  }
  return result;
}

int recover() {
  if (reopenRecorderDisk() != 0) return -1;
  RecoveryList list;
  // Every step of the search under the one progress dialog; the saved search of the
  // disk when there is one.
  beginProgressCommand();
  runRecoverySearch(messageText(186), false, &list, nullptr, nullptr);
  endProgressCommand();
  if (list.failed || list.aborted) return -1;
  // A disk that stopped answering is told; what was found before is shown.
  if (list.stopped) showError(messageText(10));
  // Nothing found is said only of a search that read everything it looked at.
  if (list.items.empty() && list.finished() && list.unreadable == 0) {
    showWarning(messageText(188));
    return 0;
  }
  if (gView) gView->showRecoveries(list);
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
      return diskKnown();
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
    if (command == CommandRescueCopy && item == NoItem && selection.chosenCount > 0) return 196;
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
    case CommandChecksumList:
      return toggleChecksumList();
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
    text += std::string("    ") + messageText(171) + " " + groupedFigure(holeBytes(copy.holes)) +
            "  (" + copy.path + DamageListExtension + ")" + lineEnd;
    std::string ranges = holeLines(copy.holes, lineEnd);
    for (size_t at = 0; at < ranges.size();) {
      size_t end = ranges.find(lineEnd, at);
      if (end == std::string::npos) end = ranges.size();
      text += "    " + ranges.substr(at, end - at) + lineEnd;
      at = end + std::char_traits<char>::length(lineEnd);
    }
  }
  return text;
}
