/*
 * Supplies the recovery window with its texts and carries out its two actions, working on a
 * RecoveryList passed in by the caller and keeping no state of its own. Labels come from the
 * message table by number, while figures and clock times are formatted per cell. Copying checks
 * the ticked rows and then hands over to copyRecovered; saving asks for a path before it builds
 * the table.
 */
#include "recover/recovery_window.h"

#include "base/boxes.h"
#include "base/messages.h"
#include "base/text.h"
#include "catalogue/item_text.h"
#include "copy/report_file.h"
#include "copy/target_checks.h"
#include "copy/target_path.h"
#include "platform/system.h"
#include "recover/mpeg_pack.h"

namespace {

constexpr char NoValue[] = "-";

}  // namespace

int recoveryColumnMessage(int column) {
  // Indexed by RecoveryColumn, so the order must follow that enum: column 2, the record size,
  // gives message 176.
  static const int Messages[RecoveryColumnCount] = {174, 175, 176, 177, 178, 179};
  return column >= 0 && column < RecoveryColumnCount ? Messages[column] : -1;
}

bool recoveryColumnIsFigure(int column) {
  return column == RecoveryColumnFound || column == RecoveryColumnRecordSize ||
         column == RecoveryColumnDuration;
}

std::string recoveryCell(const RecoveredItem& item, int column) {
  switch (column) {
    case RecoveryColumnName:
      return recoveredName(item);
    case RecoveryColumnFound:
      return groupedFigure(item.info.size);
    case RecoveryColumnRecordSize:
      return item.named() ? groupedFigure(item.recordSize) : NoValue;
    case RecoveryColumnDuration:
      // The clock counts round its circle.
      return item.hasClock ? clockText(clockDelta(item.firstClock, item.lastClock)) : NoValue;
    case RecoveryColumnWhole:
      return messageText(item.complete ? 180 : 181);
    case RecoveryColumnStatus:
      return messageText(item.kind == RecoveredLost ? 183 : 182);
  }
  return "";
}

std::string recoverySearchLine(const RecoveryList& list) {
  // With 12 searched, 3 candidates and none unreadable the line ends after the 3; with 2
  // unreadable, a comma, message 192 and the 2 follow.
  std::string line = std::string(messageText(190)) + " " + groupedFigure(list.searched) + ", " +
                     messageText(191) + " " + groupedFigure(list.candidates);
  if (list.unreadable > 0)
    line += std::string(", ") + messageText(192) + " " + groupedFigure(list.unreadable);
  return line;
}

int copyTickedRecordings(const RecoveryList& list, const std::vector<size_t>& ticked) {
  if (ticked.empty()) {
    showWarning(messageText(189));
    return -1;
  }
  // Every index is checked before the copy starts, so one stale row stops the whole request with
  // nothing copied.
  for (size_t index : ticked) {
    if (index >= list.items.size()) return showError(messageText(81));
  }
  return copyRecovered(list, ticked, messageText(187));
}

int saveRecoveryList(const RecoveryList& list) {
  char path[TargetPathSize];
  // The buffer holds the proposed name when the dialog opens and is afterwards the path written
  // to.
  copyText(path, sizeof path, RecoveryListName);
  if (chooseSaveFile(path) != 0) return -1;
  return writeReportFile(path, recoveryTable(list, sys.lineEnd));
}
