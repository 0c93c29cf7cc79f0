/*
 * Reads an image file as the recorder disk, or images the disk while its reads pass through the
 * image. Opening ends any work through an image, drops what was kept of the former disk and scans.
 * Making one, unless an image is already worked through, first scans through the target; the reads
 * noted then go through gScanned into the plan, and the imager reports to gImagingView. Both ways
 * rebuild the tree in scanAgain, so tree items held across it no longer stand.
 */
#include "app/disk_image.h"

#include <cstdio>
#include <vector>

#include "app/main_window.h"
#include "app/progress_dialogs.h"
#include "app/recovery_view.h"
#include "base/boxes.h"
#include "base/message_ids.h"
#include "base/messages.h"
#include "base/text.h"
#include "base/trace.h"
#include "catalogue/directory_scan.h"
#include "catalogue/item_text.h"
#include "catalogue/node_store.h"
#include "catalogue/recording_db.h"
#include "catalogue/selection.h"
#include "catalogue/tree_control.h"
#include "copy/target_checks.h"
#include "copy/target_path.h"
#include "disk/disk_reopen.h"
#include "disk/fat.h"
#include "disk/mapped_drive.h"
#include "disk/recorder_disk.h"
#include "image/image_plan.h"
#include "platform/system.h"

namespace {

const DiskImageView* gView = nullptr;
// The bytes the scan read through the image, kept for the image's next run in the session.
std::vector<MapSpan> gScanned;

std::string fileNameOf(const std::string& path) {
  return path.substr(folderPartLength(path.c_str()));
}

// The title names the image read as the disk, or else the one worked through.
void nameImageInTitle() {
  // An image worked through takes precedence, so this has to be called after the through state has
  // changed.
  const std::string& image = throughActive() ? throughImagePath() : imageAsDrive();
  setTitleImage(fileNameOf(image).c_str());
}

// The catalogue text is itself the format, so it may hold at most two %s; with one, second goes
// unused. A result over 511 bytes is cut.
std::string formatted(int message, const char* first, const char* second = "") {
  char text[512];
  snprintf(text, sizeof text, messageText(message), first, second);
  return text;
}

// The tree item of a node, or NoItem.
TreeItem itemOfNode(TreeItem parent, int node) {
  // Searches depth first, NoItem as parent meaning the top level. An item that cannot be read does
  // not match, but the items below it are still searched.
  for (TreeItem item = parent == NoItem ? tree().root() : tree().firstChild(parent); item != NoItem;
       item = tree().nextSibling(item)) {
    intptr_t param = -1;
    if (tree().getItem(item, nullptr, 0, nullptr, &param, nullptr) == 0 && param == node)
      return item;
    TreeItem found = itemOfNode(item, node);
    if (found != NoItem) return found;
  }
  return NoItem;
}

bool isFileKind(uint16_t kind) {
  return kind != KindFolder && kind != KindTitle;
}

// The disk scanned anew from the drives as they are set: the tree emptied first, so that
// nothing of the disk before stays when no disk is found. 0, or -1 (told).
int scanAgain() {
  resetRecorderDisk();
  tree().deleteItem(NoItem);
  emptyNodeStore();
  resetSelection();
  showCapacity("");
  showSelection(0, 0);
  enableClear(false);
  // setDiskShown sets noDisk from the scan's result, and the return value is read back from there.
  setDiskShown(scanDisk() == 0);
  return noDisk ? -1 : 0;
}

// Ends the work through the image: its map saved, the disk read directly again.
void stopWorkingThrough() {
  // The map is saved while the image is still in use; only then is its path dropped and the title
  // named anew. The tree stays as scanned.
  finishThrough();
  setThroughImagePath("");
  nameImageInTitle();
}

// The disk scanned again through the image at path, the files chosen before chosen
// again. 0, or -1 when the image could not be used (told; the disk is scanned again
// without it).
int startWorkingThrough(const std::string& path) {
  // Node indexes are kept, not tree items, because scanAgain deletes the items. Choosing again
  // relies on the second scan numbering the same files alike.
  std::vector<int> chosen;
  for (uint32_t i = 0; i < nodeStore.count; ++i)
    if (nodeStore.nodes[i].chosenMark != 0 && isFileKind(nodeStore.nodes[i].info.kind))
      chosen.push_back(static_cast<int>(i));
  setThroughImagePath(path);
  // Noting is on just for this scan, so that gScanned holds the catalogue's reads and not later
  // ones.
  noteReadsThrough(true);
  scanAgain();
  noteReadsThrough(false);
  // The scan through the image did not leave it active: the path is cleared before scanning again,
  // or that scan would try the same image.
  if (!throughActive()) {
    setThroughImagePath("");
    scanAgain();
    return -1;
  }
  gScanned = takeReadsThrough();
  for (int node : chosen) {
    // An index that the new tree lacks is passed over, as is a node that already carries its mark
    // again.
    TreeItem item = itemOfNode(NoItem, node);
    if (item != NoItem && nodeStore.nodes[node].chosenMark == 0)
      chooseItemByDoubleClick(item, false);
  }
  nameImageInTitle();
  return 0;
}

void showImagingState(const ImageProgressState& state) {
  ImageProgressLines lines = imageProgressLines(state);
  ProgressState shown;
  shown.area = lines.area;
  shown.phase = lines.phase;
  shown.rescued = lines.rescued;
  shown.bad = lines.bad;
  shown.rate = lines.rate;
  // Stays as dashes while the remaining time is negative, that is, not known.
  char remaining[32] = "--:--:--";
  if (state.remaining >= 0) formatDuration(static_cast<double>(state.remaining), remaining, 32);
  shown.file.remaining = remaining;
  showImageProgress(shown, state.areaRescued, state.areaBytes);
  if (gView && gView->refreshMap) gView->refreshMap();
}

int pumpImaging() {
  return pumpImageProgress();
}

const ImageView gImagingView = {showImagingState, pumpImaging};

// What the image still takes fits the target's volume; tells the user when not.
bool roomForImage(const std::string& path, uint64_t needed) {
  uint64_t available = 0;
  uint64_t totalFree = 0;
  // When the free space cannot be asked, the image is let through; only a known shortage stops it.
  if (sys.freeSpace(path.c_str(), &available, &totalFree) != 0 || available >= needed) return true;
  char line[160];
  snprintf(line, sizeof line, "%s %s, %s %s", messageText(MsgRequired), groupThousands64(needed),
           messageText(MsgAvailable), groupThousands64(available));
  showError(messageText(MsgImageNoSpace), path.c_str(), line);
  return false;
}

}  // namespace

void setDiskImageView(const DiskImageView* view) {
  gView = view;
}

void useImageAtStart(const char* path) {
  setImageAsDrive(path);
  setTitleImage(fileNameOf(path).c_str());
}

int openDiskImage(const char* path) {
  if (!mainMayClose || !path || !*path) return -1;
  std::string image = path;
  traceLine(("Open the disk image " + image).c_str());
  // The work through the former image has to end before its path is cleared and the drive is set
  // to the new image.
  if (throughActive()) finishThrough();
  setThroughImagePath("");
  gScanned.clear();
  // The search kept and the database read were of the disk before.
  forgetRecoveries();
  releaseRecordingDatabase();
  setImageAsDrive(image);
  setTitleImage(fileNameOf(image).c_str());
  return scanAgain();
}

int openImageCommand() {
  char path[TargetPathSize] = {};
  // Each '\0' is added as a char, so the string goes on past it. The last one and the NUL of c_str
  // together form the empty text that ends the list.
  std::string filter = std::string(messageText(MsgDiskImageFiles)) +
                       " (*.img, *.dd, *.bin, *.raw)" + '\0' + "*.img;*.dd;*.bin;*.raw" + '\0' +
                       messageText(MsgAllFiles) + " (*.*)" + '\0' + "*.*" + '\0';
  if (!gView || !gView->openFile ||
      gView->openFile(messageText(MsgOpenImageCommand), filter.c_str(), path, sizeof path) != 0 ||
      !path[0])
    return -1;
  return openDiskImage(path);
}

int makeImageCommand() {
  if (!mainMayClose || recorderDisk.drive < 0 || recorderDiskGone()) return -1;
  // Remembered because only work through an image begun by this call may be ended by it; one
  // already under way goes on whatever the outcome.
  bool wasThrough = throughActive();
  std::string target = throughImagePath();
  if (!wasThrough) {
    char path[TargetPathSize];
    copyText(path, sizeof path, ImageProposedName);
    if (chooseSaveFile(path) != 0) return -1;
    target = path;
    if (imageOverADrive(target) || startWorkingThrough(target) != 0) return -1;
  }
  if (reopenRecorderDisk() != 0) return -1;
  ImagePlan plan;
  std::vector<PlannedFile> files;
  // gScanned comes from the scan that began the work through the image, so a second run in the
  // session reuses it without scanning again.
  buildImagePlan(recorderDisk.identity.size, gScanned, &plan, &files);
  ImageReport report;
  if (!roomForImage(target, bytesToImage(plan, AreaRest))) {
    if (!wasThrough) stopWorkingThrough();
    return -1;
  }
  traceLine(("Image the disk into " + target).c_str());
  // The map first, so that the progress dialog with its Abort opens over it.
  if (gView && gView->openMap) gView->openMap();
  openImageProgress();
  // The view is set only around runImager, while the progress dialog it writes to is open.
  setImageView(&gImagingView);
  ImageOptions options;
  runImager(plan, files, options, &report);
  setImageView(nullptr);
  saveThroughMap(throughImage(), true);
  closeImageProgress();
  if (gView && gView->refreshMap) gView->refreshMap();
  // Built before the work through the image may stop, while the node store still has the names of
  // the missing files.
  std::string text = imageReportText(target, report, sys.lineEnd);
  if (gView && gView->showReport) gView->showReport(text.c_str());
  // After a failed run the image is left without asking; otherwise any answer but yes returns to
  // reading the disk directly.
  if (!wasThrough && throughActive() &&
      (report.failed || askYesNo(messageText(MsgWorkThroughImage)) != AnswerYes))
    stopWorkingThrough();
  return report.done && report.whole(AreaRest) ? 0 : -1;
}

bool imageMapCells(int width, int height, ImageCells* cells) {
  ThroughImage* image = throughImage();
  if (!image) return false;
  // The cells are counted inside the callback, from the map it is handed; without an image, cells
  // is left untouched.
  inspectThroughMap(image,
                    [&](const ImageMap& map) { countImageCells(map, width, height, cells); });
  return true;
}

ImageProgressLines imageProgressLines(const ImageProgressState& state) {
  ImageProgressLines lines;
  char text[512];
  // Areas count from 0 and are shown from 1: area 0 reads as 1. The buffer serves three lines,
  // each copied into lines before the next is formatted.
  snprintf(text, sizeof text, messageText(MsgImageAreaLine), state.area + 1,
           imageAreaText(state.area));
  lines.area = text;
  snprintf(text, sizeof text, messageText(MsgImagePhaseLine), imagePhaseText(state.phase),
           state.pass);
  lines.phase = text;
  lines.rescued = formatted(MsgImageRescuedLine, byteSizeText(state.areaRescued).c_str(),
                            byteSizeText(state.areaBytes).c_str());
  snprintf(text, sizeof text, messageText(MsgImageBadLine), state.badAreas,
           byteSizeText(state.badBytes).c_str());
  lines.bad = text;
  char since[32];
  // Divided by 1000 for formatDuration, so 90000 is passed as 90.0; remaining is passed undivided
  // in showImagingState.
  formatDuration(state.sinceGoodRead / 1000.0, since, sizeof since);
  lines.rate =
      formatted(MsgImageRateLine, byteSizeText(static_cast<uint64_t>(state.rate)).c_str(), since);
  return lines;
}

std::string imageReportText(const std::string& imagePath, const ImageReport& report,
                            const char* lineEnd) {
  std::string text = imagePath + lineEnd;
  if (report.aborted) text += std::string(messageText(MsgImageStopped)) + lineEnd;
  // Every area gets a line, also after an abort, so what was not tried shows beside what was
  // rescued.
  for (int area = 0; area < AreaCount; ++area) {
    const AreaReport& part = report.areas[area];
    char line[1024];
    snprintf(line, sizeof line, "%d. %s: %s %s, %s %s, %s %s", area + 1,
             imageAreaText(static_cast<ImageArea>(area)), messageText(MsgImageRescued),
             byteSizeText(part.rescued).c_str(), messageText(MsgImageUnreadable),
             byteSizeText(part.unreadable).c_str(), messageText(MsgImageNotTried),
             byteSizeText(part.notTried).c_str());
    text += std::string("    ") + line + lineEnd;
  }
  // The list of missing files appears only when the image is not whole. If it is not whole but no
  // file lacks bytes, neither text is added.
  if (report.whole(AreaRest)) {
    text += std::string(messageText(MsgImageWhole)) + lineEnd;
  } else if (!report.missing.empty()) {
    text += std::string(messageText(MsgRecordingsNotInImage)) + lineEnd;
    for (const MissingFile& file : report.missing) {
      // Names are looked up by node index, so the store must still be that of the imaged disk; an
      // index outside it is skipped.
      if (file.node < 0 || static_cast<uint32_t>(file.node) >= nodeStore.count) continue;
      text += std::string("    ") + nodeStore.nodes[file.node].name + ": " +
              byteSizeText(file.missing) + " (" + groupedFigure(file.missing) + ")" + lineEnd;
    }
  }
  return text;
}
