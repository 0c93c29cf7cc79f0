#include "app/catalogue_export.h"

#include <cstring>
#include <string>

#include "base/boxes.h"
#include "base/messages.h"
#include "base/text.h"
#include "catalogue/node_store.h"
#include "catalogue/tree_control.h"
#include "copy/target_checks.h"
#include "disk/recorder_disk.h"
#include "platform/system.h"
#include "settings/settings.h"

namespace {

// Texts are read from the tree into 256 characters.
constexpr size_t ReadTextSize = 256 * 4;
constexpr int LeadingBlanksDropped = 5;

enum LineKind { FolderLine, FileLine };

struct Export {
  OsHandle file = NoHandle;
  bool writing = false;  // the write switch
};

// Whether an item at depth 1 is written. The four top folders follow their boxes. On
// the other series the root folder MEDIA's own files and folders stand at depth 1
// beside the MEDIA of the recordings, and follow MEDIA's box; anything else at depth 1
// (a folder of another name, or a file after one) is not written.
bool isExportedAtTop(const char* name, bool folder, bool writing) {
  struct {
    const char* name;
    uint8_t skip;
  } const folders[] = {{"JUKEBOX", settings.exportSkipJukebox},
                       {"MEDIA", settings.exportSkipMedia},
                       {"PHOTO", settings.exportSkipPhoto},
                       {"VIDEO", settings.exportSkipVideo}};
  if (folder) {
    for (const auto& top : folders) {
      if (strcmp(name, top.name) == 0) return top.skip == 0;
    }
  }
  if (recorderDisk.series == SeriesOther) return settings.exportSkipMedia == 0;
  return folder ? false : writing;
}

int writeLine(Export& out, LineKind kind, int depth, const char* text) {
  if (!out.writing) return 0;
  int dropped = 0;
  while (dropped < LeadingBlanksDropped && text[dropped] == ' ')
    ++dropped;
  std::string line(depth > 1 ? static_cast<size_t>(2 * (depth - 1)) : 0, ' ');
  line +=
      kind == FolderLine ? "[" + std::string(text + dropped) + "]" : std::string(text + dropped);
  line += "\r\n";
  // The file is a text of the PC's code page.
  line = sys.toTextFile(line.c_str());
  uint32_t done = 0;
  if (sys.writeFile(out.file, line.data(), static_cast<uint32_t>(line.size()), &done) != 0 ||
      done != line.size()) {
    return showSystemError(messageText(MsgWriteError));
  }
  return 0;
}

int writeFolder(Export& out, TreeItem item, int depth, const char* name);

// The lines of the items below item, in tree order. A file that has items below it (a
// damaged root whose first record is a file) is followed by them; a title folder's
// parts are not written.
int writeItems(Export& out, TreeItem item) {
  for (TreeItem child = tree().firstChild(item); child != NoItem;
       child = tree().nextSibling(child)) {
    char text[ReadTextSize];
    intptr_t param = -1;
    if (tree().getItem(child, text, sizeof text, nullptr, &param, nullptr) != 0 || param < 0 ||
        static_cast<uint32_t>(param) >= nodeStore.count) {
      return showError(messageText(MsgTreeItemError));
    }
    const CatalogueNode& node = nodeStore.nodes[param];
    if (node.info.kind == KindFolder) {
      if (writeFolder(out, child, node.depth, node.name) != 0) return -1;
      continue;
    }
    if (node.depth == 1) out.writing = isExportedAtTop(node.name, false, out.writing);
    if (writeLine(out, FileLine, node.depth, text) != 0) return -1;
    if (node.info.kind != KindTitle && writeItems(out, child) != 0) return -1;
  }
  return 0;
}

int writeFolder(Export& out, TreeItem item, int depth, const char* name) {
  if (depth == 1) out.writing = isExportedAtTop(name, true, out.writing);
  if (writeLine(out, FolderLine, depth, name) != 0) return -1;
  return writeItems(out, item);
}

}  // namespace

void proposedCatalogueName(char* out, size_t size) {
  LocalTime now;
  sys.localTime(&now);
  formatText(out, size, "hdd_lg.%04d_%02d_%02d.txt", now.year, now.month, now.day);
}

int writeCatalogueTo(const char* path) {
  Export out;
  out.file = sys.createAlways(path);
  if (out.file == NoHandle) return showSystemError(messageText(MsgOpenForWriteError), path);
  TreeItem root = tree().root();
  int result = root == NoItem ? showError(messageText(MsgTreeItemError))
                              : writeFolder(out, root, 0, "HDD_LG");
  sys.closeHandle(out.file);
  if (result == 0) showWarning(messageText(MsgCatalogueWritten), path);
  return result;
}

int writeCatalogue() {
  char path[TargetPathSize];
  proposedCatalogueName(path, sizeof path);
  if (chooseSaveFile(path, SaveCallerAsks, SaveWithExportPanel) != 0) return -1;
  return writeCatalogueTo(path);
}
