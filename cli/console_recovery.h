// The search of recovery as the Linux command runs it, for recover and for mount
// --recovered: the saved search of the disk when it is of the disk as it is now, or a
// new search, Ctrl-C stopping either; on stderr, why a saved search is not used, that
// one is, and what of the disk the search could not use.
#pragma once

#include "recover/recovery_list.h"

// Runs the search (again: a new one) into list; saved as runRecoverySearch gives it.
// Tells on stderr which search is used and why a saved one is not.
void runConsoleRecovery(const char* progressText, bool again, RecoveryList* list,
                        RecoveryList* saved);

// What the search could not use, on stderr: sectors of FAT 1 and of the directories,
// clusters, and a disk that stopped answering.
void warnUnreadParts(const RecoveryList& list);

// Whether every sector the search needed was read: no sector of FAT 1 or of a
// directory, and no cluster, stayed unreadable.
bool everythingRead(const RecoveryList& list);
