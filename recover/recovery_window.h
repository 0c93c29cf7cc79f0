// What the recovery window shows and does: the columns of its list and each
// recording's cells, the search's figures, the copy of the ticked recordings and the
// list saved as a text file. The window only shows them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "recover/recovery.h"

// The controls of the recovery window (dialog template 12).
enum RecoveryWindowControl {
  RecoveryClose = 2,
  RecoverySearchLabel = 201,  // recoverySearchLine
  RecoveryListView = 232,     // a report-style list view with a check box on every row
  RecoveryCopy = 331,
  RecoverySaveList = 332,
};

enum RecoveryColumn {
  RecoveryColumnName,
  RecoveryColumnFound,       // bytes found
  RecoveryColumnRecordSize,  // bytes of the deleted record that named it
  RecoveryColumnDuration,    // from the stream's first clock to its last
  RecoveryColumnWhole,       // every cluster its record needs was found
  RecoveryColumnStatus,      // deleted or lost
  RecoveryColumnCount,
};

// The message that heads a column.
int recoveryColumnMessage(int column);
// Whether a column's cells are figures, aligned to the right.
bool recoveryColumnIsFigure(int column);
// The text of a recording's cell in the column.
std::string recoveryCell(const RecoveredItem& item, int column);

// What the search looked at: free clusters, those that start with a pack header, and
// those that could not be read when there were any.
std::string recoverySearchLine(const RecoveryList& list);

// Copies the ticked recordings (indices of list.items) as copyRecovered does. None
// ticked: the user is told so. 0, or -1.
int copyTickedRecordings(const RecoveryList& list, const std::vector<size_t>& ticked);

// Saves the list as a text table (as ravelin recover lists it) through the save-file
// dialog. 0, or -1 when cancelled or after a message.
int saveRecoveryList(const RecoveryList& list);

// The name the save-file dialog proposes for the list.
inline constexpr char RecoveryListName[] = "recovered.txt";
