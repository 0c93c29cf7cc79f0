/*
 * Holds one list of found recordings with a mark for each item already copied, and derives from it
 * what a list window needs: cell texts, sort orders, count lines, the copy and the saved table. A
 * list enters through keepRecoveries, which ties it to the drive, the disk identity and the FAT 1
 * hash of that moment. The functions that work on the kept list ask keptRecoveries for it again on
 * each call, so after a change of disk they find none. Row numbers are indices into the kept
 * list's items, and the marks share that numbering. The hash is compared only in
 * checkKeptRecoveries, so that has to run before a list found earlier is relied on.
 */
#include "app/recovery_view.h"

#include <algorithm>

#include "base/boxes.h"
#include "base/messages.h"
#include "base/progress.h"
#include "base/report_file.h"
#include "base/shell_open.h"
#include "base/text.h"
#include "catalogue/item_text.h"
#include "copy/copy_commands.h"
#include "copy/target_checks.h"
#include "copy/target_path.h"
#include "disk/recorder_disk.h"
#include "platform/system.h"
#include "recover/mpeg_pack.h"
#include "recover/saved_search.h"

namespace {

// Stands where the item lacks the value, so that it cannot be mistaken for a figure of 0.
constexpr char NoValue[] = "-";

// A list is shown only on the disk it was found on: in the same drive, of the same
// identity, and (checkKeptRecoveries) with FAT 1 as it was.
struct Kept {
  // Kept apart from the list being empty: a finished search that found nothing is held as well.
  bool held = false;
  int drive = -1;
  SearchKey key;  // the disk and FAT 1 only: the directories are not read again
  RecoveryList list;
  std::vector<bool> copied;  // one a list item
};
Kept gKept;

// The clock counts round its circle.
uint64_t durationOf(const RecoveredItem& item) {
  return item.hasClock ? clockDelta(item.firstClock, item.lastClock) : 0;
}

bool hasDuration(const RecoveredItem& item) {
  return item.hasClock;
}

// A date as one figure that rises with it; 0 for none.
uint64_t dateKey(const RecoveredItem& item) {
  if (!item.named()) return 0;
  const NodeInfo& d = item.info;
  // Each factor is larger than the highest value of the field added after it, so a later date
  // gives a larger figure. In 2005, 31 January gives (2005*13+1)*32+31 = 834143 and 1 February
  // (2005*13+2)*32+1 = 834145 before the time is worked in. With the time the figure outgrows 32
  // bits, hence the cast at the first factor.
  return ((((static_cast<uint64_t>(d.year) * 13 + d.month) * 32 + d.day) * 24 + d.hour) * 60 +
          d.minute) *
             60 +
         d.second;
}

template <typename T>
int order(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

std::string figureLine(int message, uint64_t value) {
  return std::string(messageText(message)) + " " + groupedFigure(value);
}

}  // namespace

// The key is read from the disk in use now, so call this while the disk the list was found on is
// still the current one.
void keepRecoveries(RecoveryList&& list) {
  gKept.held = true;
  gKept.drive = recorderDisk.drive;
  gKept.key.disk = recorderDisk.identity;
  gKept.key.fatHash = fatTableHash();
  gKept.list = std::move(list);
  // Sized from the list in its new place, since the parameter has already been moved from. One
  // mark an item is what lets the copy index the marks with checked item indices.
  gKept.copied.assign(gKept.list.items.size(), false);
}

const RecoveryList* keptRecoveries() {
  // FAT 1 is not looked at here. The pointer returned leads into gKept, so its items last only
  // until the next keepRecoveries or forgetRecoveries.
  bool same = gKept.held && gKept.drive == recorderDisk.drive &&
              sameSearchDisk(gKept.key.disk, recorderDisk.identity);
  return same ? &gKept.list : nullptr;
}

const RecoveryList* checkKeptRecoveries() {
  // The first test keeps a list of another disk from being forgotten: it stays hidden and shows
  // again when its own disk is back.
  if (keptRecoveries() && gKept.key.fatHash != fatTableHash()) forgetRecoveries();
  return keptRecoveries();
}

void forgetRecoveries() {
  gKept = Kept{};
}

int searchRecoveries(const char* progressText, bool again) {
  // The search fills a local list, so each early return below leaves the earlier list and its
  // marks untouched.
  RecoveryList found;
  beginProgressCommand();
  runRecoverySearch(progressText, again, &found, nullptr, [](SavedSearch why) {
    // The saved search of an older version, a damaged one and one that found nothing are
    // searched again without a word, as one never saved; the disk that stops answering
    // is told by the search.
    if (why != SavedSearchOtherVersion && why != SavedSearchDamaged && why != SavedSearchEmpty &&
        why != SavedSearchPacksUnread)
      showWarning(messageText(MsgSavedSearchStale));
  });
  // The progress command ends before the questions and messages about the result are put up.
  endProgressCommand();
  if (found.end == SearchFailed) return -1;
  // With nothing found the question is skipped and the abort simply returns -1.
  if (found.end == SearchAborted &&
      (found.items.empty() || askYesNo(messageText(MsgShowFoundSoFar)) != AnswerYes)) {
    return -1;
  }
  if (found.end == SearchDiskStopped) showError(messageText(MsgDiskStopped));
  if (found.fatSectorsUnreadable > 0) {
    showWarning(figureLine(MsgFatSectorsUnreadable, found.fatSectorsUnreadable).c_str(),
                messageText(MsgFatSectorsSearchedAsFree));
  }
  keepRecoveries(std::move(found));
  return 0;
}

bool recoveryCopied(size_t index) {
  return keptRecoveries() && index < gKept.copied.size() && gKept.copied[index];
}

int recoveryColumnMessage(int column) {
  // Indexed by RecoveryColumn, so the order must follow that enum. A column added there without a
  // message here would compile and get 0.
  static const int Messages[RecoveryColumnCount] = {
      MsgColumnName,     MsgColumnDate,  MsgColumnFound,     MsgColumnRecordSize,
      MsgColumnDuration, MsgColumnWhole, MsgColumnUncertain, MsgColumnStatus};
  return column >= 0 && column < RecoveryColumnCount ? Messages[column] : -1;
}

bool recoveryColumnIsFigure(int column) {
  return column == RecoveryColumnFound || column == RecoveryColumnRecordSize ||
         column == RecoveryColumnDuration || column == RecoveryColumnUncertain;
}

std::string recoveryCell(const RecoveredItem& item, int column) {
  switch (column) {
    case RecoveryColumnName:
      return recoveredName(item);
    case RecoveryColumnDate: {
      // Without a record there is no date: the copy keeps the time it is written.
      if (!item.named()) return NoValue;
      char date[64];
      char time[64];
      dateTimeTexts(item.info.year, item.info.month, item.info.day, item.info.hour,
                    item.info.minute, item.info.second, date, sizeof date, time, sizeof time);
      return std::string(date) + " " + time;
    }
    case RecoveryColumnFound:
      return groupedFigure(item.info.size);
    case RecoveryColumnRecordSize:
      return item.named() ? groupedFigure(item.recordSize) : NoValue;
    case RecoveryColumnDuration:
      return hasDuration(item) ? clockText(durationOf(item)) : NoValue;
    case RecoveryColumnWhole:
      return messageText(item.complete ? MsgYesLower : MsgNoLower);
    case RecoveryColumnUncertain:
      return groupedFigure(item.undecidedLinks());
    case RecoveryColumnStatus:
      return messageText(item.kind == RecoveredLost   ? MsgLost
                         : item.kind == RecoveredLive ? MsgRecoveryLive
                                                      : MsgDeleted);
  }
  return "";
}

std::string keptRecoveryCell(size_t index, int column) {
  const RecoveryList* list = keptRecoveries();
  if (!list || index >= list->items.size()) return "";
  std::string text = recoveryCell(list->items[index], column);
  if (column == RecoveryColumnStatus && recoveryCopied(index))
    text += std::string(", ") + messageText(MsgCopiedMark);
  return text;
}

int compareRecoveries(const RecoveredItem& a, const RecoveredItem& b, int column) {
  switch (column) {
    case RecoveryColumnName:
      return sys.compareTexts(recoveredName(a).c_str(), recoveredName(b).c_str());
    case RecoveryColumnDate:
      return order(dateKey(a), dateKey(b));
    case RecoveryColumnFound:
      return order(a.info.size, b.info.size);
    case RecoveryColumnRecordSize:
      // No record sorts before a record of any size.
      if (a.named() != b.named()) return a.named() ? 1 : -1;
      return order(a.recordSize, b.recordSize);
    case RecoveryColumnDuration:
      // Without this test a recording with no clock would tie with one whose first and last clocks
      // are equal, as durationOf gives 0 for both.
      if (hasDuration(a) != hasDuration(b)) return hasDuration(a) ? 1 : -1;
      return order(durationOf(a), durationOf(b));
    case RecoveryColumnWhole:
      return order(a.complete, b.complete);
    case RecoveryColumnUncertain:
      return order(a.undecidedLinks(), b.undecidedLinks());
    case RecoveryColumnStatus:
      return order(static_cast<int>(a.kind), static_cast<int>(b.kind));
  }
  // An unknown column makes all items equal, which leaves a sorted list in its own order.
  return 0;
}

std::vector<size_t> sortedRecoveries(const RecoveryList& list, int column, bool descending) {
  std::vector<size_t> rows(list.items.size());
  for (size_t i = 0; i < rows.size(); ++i)
    rows[i] = i;
  std::stable_sort(rows.begin(), rows.end(), [&](size_t a, size_t b) {
    int result = compareRecoveries(list.items[a], list.items[b], column);
    // Falling order swaps the test instead of reversing the rows, so ties stay in list order.
    // Sizes 5, 9, 5 give rows 0, 2, 1 rising and 1, 0, 2 falling.
    return descending ? result > 0 : result < 0;
  });
  return rows;
}

std::string recoverySearchLine(const RecoveryList& list) {
  std::string line = std::string(messageText(MsgClustersLookedAt)) + " " +
                     groupedFigure(list.searched) + ", " + messageText(MsgStartingWithPack) + " " +
                     groupedFigure(list.candidates);
  if (list.unreadable > 0)
    line += std::string(", ") + messageText(MsgUnreadable) + " " + groupedFigure(list.unreadable);
  if (list.fatSectorsUnreadable > 0)
    line += ", " + figureLine(MsgFatSectorsUnreadable, list.fatSectorsUnreadable);
  return line;
}

std::string recoveryTickedLine(const std::vector<size_t>& ticked) {
  const RecoveryList* list = keptRecoveries();
  uint64_t bytes = 0;
  size_t count = 0;
  for (size_t index : ticked) {
    // Indices that no longer fit are left out of the count here, whereas copyTickedRecordings
    // refuses the whole request.
    if (!list || index >= list->items.size()) continue;
    bytes += list->items[index].info.size;
    count += 1;
  }
  std::string line =
      figureLine(MsgTicked, count) + ", " + groupedFigure(bytes) + " " + messageText(MsgBytes);
  uint64_t available = 0;
  uint64_t totalFree = 0;
  // The free space is added only once a folder has been chosen and the system answers; otherwise
  // the line ends after the bytes.
  if (lastChosenFolder[0] && sys.freeSpace(lastChosenFolder, &available, &totalFree) == 0) {
    line += std::string("; ") + messageText(MsgFreeAt) + " " + lastChosenFolder + ": " +
            groupedFigure(available) + " " + messageText(MsgBytes);
  }
  return line;
}

int copyTickedRecordings(const std::vector<size_t>& ticked) {
  const RecoveryList* list = keptRecoveries();
  if (ticked.empty()) {
    showWarning(messageText(MsgTickToCopy));
    return -1;
  }
  size_t before = 0;
  for (size_t index : ticked) {
    // Every index is checked before anything is copied. As ticked is not empty, a missing list
    // also returns here, which is why the list can be dereferenced below.
    if (!list || index >= list->items.size()) return showError(messageText(MsgListError));
    if (gKept.copied[index]) before += 1;
  }
  std::vector<size_t> chosen = ticked;
  if (before > 0) {
    std::string copied = figureLine(MsgCopiedBefore, before) + "\n\n" + messageText(MsgCopyAgain);
    if (askYesNo(copied.c_str()) != AnswerYes) {
      // Any answer but Yes drops only the items copied before; the rest still go ahead.
      chosen.erase(std::remove_if(chosen.begin(), chosen.end(),
                                  [](size_t index) { return gKept.copied[index]; }),
                   chosen.end());
      if (chosen.empty()) return -1;
    }
  }
  int result = copyRecovered(*list, chosen, messageText(MsgCopyingRecovered));
  // The files go in the order given, each written whole or the copy stops, and none is
  // skipped (an existing name is numbered): the first ones counted were written.
  size_t written =
      std::min<size_t>(copySummary.filesCopied + copySummary.filesSkipped, chosen.size());
  // Nothing written means no summary and no marks, just the copy's own result.
  if (written == 0) return result;
  size_t notWhole = 0;
  for (size_t i = 0; i < written; ++i) {
    // Goes by chosen, not ticked, as the copy was given chosen. With 5 chosen and 3 written, the
    // first 3 are marked and the summary tells of 2 not copied.
    gKept.copied[chosen[i]] = true;
    if (!list->items[chosen[i]].complete) notWhole += 1;
  }
  std::string copied = figureLine(MsgRecordingsCopied, written) + " (" +
                       groupedFigure(copySummary.bytesCopied) + " " + messageText(MsgBytes) + ")";
  std::string incomplete = figureLine(MsgNotWhole, notWhole);
  if (written < chosen.size())
    incomplete += "\n" + figureLine(MsgTickedNotCopied, chosen.size() - written);
  std::string details = incomplete + "\n" + messageText(MsgFolder) + " " + lastChosenFolder;
  if (askYesNo(copied.c_str(), details.c_str(), messageText(MsgOpenFolderQuestion)) == AnswerYes)
    openWithUserProgram(lastChosenFolder);
  // The copy's result is returned even after a summary, so a copy that stopped part way is still
  // reported as it ended.
  return result;
}

int saveRecoveryList() {
  const RecoveryList* list = keptRecoveries();
  if (!list) return showError(messageText(MsgListError));
  char path[TargetPathSize];
  // The buffer serves both ways: it goes in with the proposed name and is then used as the path to
  // write.
  copyText(path, sizeof path, RecoveryListName);
  if (chooseSaveFile(path, SaveAsksBeforeReplacing) != 0) return -1;
  return writeReportFile(path, recoveryTable(*list, sys.lineEnd));
}
