// The commands beyond the main window's buttons, offered by the tree's context menu
// and by the main window's system menu: their fixed ids and texts, which of them apply
// to what is selected, and what each one does. The menus only show them.
#pragma once

#include <string>

#include "catalogue/tree_items.h"

struct RecoveryList;

// The same ids in both menus. The system menu hands the low four bits of an id to the
// system, so they are 0, and ids from 0xF000 on are the system's own.
enum MenuCommandId {
  CommandCopyJoined = 0x0E10,    // a title folder copied as one file
  CommandRescueCopy = 0x0E20,    // the copy going on past unreadable sectors
  CommandRecover = 0x0E30,       // the deleted and lost recordings
  CommandChecksumList = 0x0E40,  // SHA256SUMS in every target folder, on or off
  CommandPlaySample = 0x0E50,    // the first 16 MiB of the selected file in the user's player
  CommandMakeImage = 0x0E60,     // the disk imaged, what matters first (app/disk_image)
  CommandOpenImage = 0x0E70,     // a disk image opened as the recorder disk
};

// The name the save-file dialog proposes for the rescue report.
inline constexpr char RescueReportName[] = "unreadable sectors.txt";

struct MenuItem {
  int command;  // 0: a separator
  int message;  // its text
  bool checkable;
};

// The items of both menus, in their order; count receives their number.
const MenuItem* menuItems(int* count);

// The commands act on what their menu was opened on: item, the tree's item that the
// context menu was opened on (the one right-clicked, or the selected one from the
// keyboard), as every context menu does. The system menu is opened on no item (NoItem):
// its commands act as the Copy button does, on the chosen files or else on the
// selected item, and the rescue copy's text then says when it copies the chosen files.
//
// Whether the command applies now: nothing while a copy runs; joining on a title
// folder; the rescue copy on an item, or from the system menu on chosen files or the
// selected item; the recovery and the image of the disk once a disk is known and not
// gone; a sample on a file with bytes; the list of checksums where the platform has a
// SHA-256; opening a disk image always, also when no disk was found.
bool menuCommandEnabled(int command, TreeItem item = NoItem);
// Whether a checkable command's item is ticked.
bool menuCommandChecked(int command);
// The message of the command's item in a menu opened on item.
int menuCommandMessage(int command, TreeItem item = NoItem);

// Runs the command on item when it applies. 0, or -1 when it did not apply, was
// cancelled or failed (failures told to the user).
int runMenuCommand(int command, TreeItem item = NoItem);

struct MenuCommandsView {
  // The end of a rescue copy that left damaged copies: the rescue report with text
  // (rescueReportText).
  void (*showRescueReport)(const char* text);
  // The recovery window over the list the search found and keeps
  // (app/recovery_view); returns when it is closed.
  void (*showRecoveries)(const RecoveryList& list);
};

// The view in use; nullptr: the rescue report and the recovery window are not shown.
void setMenuCommandsView(const MenuCommandsView* view);

// The damaged copies of the last command as the rescue report lists them: each copy's
// path, then its unreadable bytes and the file that lists them, then its ranges, every
// line ended by lineEnd.
std::string rescueReportText(const char* lineEnd);

// The rescue report's commands: the report saved as a text file through the save-file
// dialog (which asks before it replaces a file), and the folder of the first damaged
// copy opened. 0, or -1 when cancelled or after a message.
int saveRescueReport();
int openRescueFolder();
