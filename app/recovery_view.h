// What the recovery window shows and does: the search's result kept for the session,
// the columns of its list, each recording's cells and their order when a column is
// sorted, the ticked recordings' count and size against the target's free space, the
// copy of the ticked recordings with its summary and the marks of what was copied, and
// the list saved as a text file. The window only shows them. The window reads the
// items only through this module.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "recover/recovery.h"

enum RecoveryColumn {
  RecoveryColumnName,
  RecoveryColumnDate,        // of the deleted record that named it
  RecoveryColumnFound,       // bytes found
  RecoveryColumnRecordSize,  // bytes of the deleted record that named it
  RecoveryColumnDuration,    // from the stream's first clock to its last
  RecoveryColumnWhole,       // every cluster its record needs was found
  RecoveryColumnUncertain,   // links left undecided: pieces that may follow it
  RecoveryColumnStatus,      // deleted, lost or live, and whether it was copied
  RecoveryColumnCount,
};

// The search's result, kept for the session: the window opened again shows it without
// a search. This is the one place a list comes in (a search, or a list kept elsewhere);
// keeping one forgets the marks of what was copied from the one before.
void keepRecoveries(RecoveryList&& list);
// The list kept for the disk in use, or nullptr (none kept, or another disk's by its
// drive or its identity: size, boot sectors and serial number).
const RecoveryList* keptRecoveries();
// The same, after comparing the disk's FAT 1 with the one the list was found on (a list
// of another disk of the same geometry is forgotten).
const RecoveryList* checkKeptRecoveries();
void forgetRecoveries();

// Searches the disk and keeps what it found, every phase under the one progress dialog
// with progressText: the search saved for this disk when there is one, of the disk as it
// is now, and again is false (runRecoverySearch), a new search otherwise; a saved search
// of the disk as it was before is told (MsgSavedSearchStale) before the disk is
// searched again. A search the user stopped keeps what it found so far only when the
// user asks to see it (message MsgShowFoundSoFar); a disk that stopped answering
// is told (MsgDiskStopped) and what was found before is kept; sectors of
// FAT 1 that could not be read are told (MsgFatSectorsUnreadable). 0, or -1 when
// nothing new is kept: what was kept before stays.
int searchRecoveries(const char* progressText, bool again);

// Whether the kept list's item was copied in this session.
bool recoveryCopied(size_t index);

// The message that heads a column.
int recoveryColumnMessage(int column);
// Whether a column's cells are figures, aligned to the right.
bool recoveryColumnIsFigure(int column);
// The text of a recording's cell in the column.
std::string recoveryCell(const RecoveredItem& item, int column);
// The kept list's cell: recoveryCell, the status with the mark of a copy.
std::string keptRecoveryCell(size_t index, int column);

// The order of two recordings in a column: figures as figures, dates as dates (none
// first), names as the tree orders them. Negative, 0 or positive.
int compareRecoveries(const RecoveredItem& a, const RecoveredItem& b, int column);
// The indices of the list's items in the column's order (rising, or falling when
// descending); equal items keep the list's order.
std::vector<size_t> sortedRecoveries(const RecoveryList& list, int column, bool descending);

// What the search looked at: free clusters, those that start with a pack header, and
// those that could not be read and the sectors of FAT 1 that could not be read when
// there were any.
std::string recoverySearchLine(const RecoveryList& list);

// The ticked items of the kept list: how many and their bytes, and the free space of
// the folder the next copy's browse dialog opens on (the last target folder chosen in
// the session) when there is one and its free space is known.
std::string recoveryTickedLine(const std::vector<size_t>& ticked);

// Copies the ticked items of the kept list (indices) as copyRecovered does. None
// ticked: the user is told so. Items copied before are copied again only when the
// user says so. After a copy that wrote anything, a summary (how many, their bytes,
// how many not whole, the folder) offers to open the folder; the items written are
// marked as copied. 0, or -1.
int copyTickedRecordings(const std::vector<size_t>& ticked);

// Saves the kept list as a text table (as ravelin recover lists it) through the
// save-file dialog, which asks before it replaces a file. 0, or -1 when cancelled or
// after a message.
int saveRecoveryList();

// The name the save-file dialog proposes for the list.
inline constexpr char RecoveryListName[] = "recovered.txt";
