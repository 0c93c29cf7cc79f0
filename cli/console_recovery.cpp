/*
 * Runs the recovery search for the console and puts its outcome into words on stderr. The search
 * calls tellSearchingAgain back when it has a reason to give for not using the saved search, while
 * the state it returns tells whether the saved one was used. The warnings are drawn afterwards
 * from the counters and the end state left in the list.
 */
#include "cli/console_recovery.h"

#include <cstdio>

#include "cli/console_views.h"
#include "recover/recovery.h"

namespace {

// Each reason completes the sentence printed at the end, so it starts with a verb. The two states
// without a reason return early; a new state needs its own case, or reason would reach the print
// as null.
void tellSearchingAgain(SavedSearch why) {
  const char* reason = nullptr;
  switch (why) {
    case SavedSearchOtherVersion:
      reason = "was saved by another version of ravelin";
      break;
    case SavedSearchDamaged:
      reason = "is damaged";
      break;
    case SavedSearchEmpty:
      reason = "found nothing, and nothing tells that the free space is as it was";
      break;
    case SavedSearchOtherDisk:
      reason = "is of another disk";
      break;
    case SavedSearchFatChanged:
      reason = "is of this disk before FAT 1 changed";
      break;
    case SavedSearchDirectoriesChanged:
      reason = "is of this disk before its directories changed (a recording was made or deleted)";
      break;
    case SavedSearchDatabaseChanged:
      reason = "is of this disk before MME.DB changed";
      break;
    case SavedSearchPacksChanged:
      reason = "lists clusters that hold other data now";
      break;
    case SavedSearchPacksUnread:
      reason = "lists clusters that could not be read again";
      break;
    case SavedSearchNone:
    case SavedSearchUsed:
      return;
  }
  fprintf(stderr, "ravelin: the saved search of this disk %s: searching again\n", reason);
}

}  // namespace

void runConsoleRecovery(const char* progressText, bool again, RecoveryList* list,
                        RecoveryList* saved) {
  // SIGTERM and SIGHUP count as an abort only between these two calls; once switched off, they end
  // the program again.
  setInterruptAborts(true);
  SavedSearch state = runRecoverySearch(progressText, again, list, saved, tellSearchingAgain);
  setInterruptAborts(false);
  // A search the user aborted gets no such line, even when its state is SavedSearchUsed.
  if (state == SavedSearchUsed && list->end != SearchAborted)
    fprintf(stderr, "ravelin: the saved search of this disk is used; --rescan searches again\n");
}

// The tests are independent, so one list can bring several warnings, and a list without trouble
// prints nothing.
void warnUnreadParts(const RecoveryList& list) {
  if (list.fatSectorsUnreadable > 0) {
    fprintf(stderr,
            "ravelin: %u sectors of FAT 1 could not be read: their clusters were searched as "
            "free space, and a recording in use may be listed as deleted\n",
            list.fatSectorsUnreadable);
  }
  if (list.directorySectorsUnreadable > 0) {
    fprintf(stderr,
            "ravelin: %u sectors of directories could not be read: their records are missing\n",
            list.directorySectorsUnreadable);
  }
  if (list.unreadable > 0) {
    fprintf(stderr,
            "ravelin: %u clusters could not be read: recordings in them may be missing or "
            "incomplete\n",
            list.unreadable);
  }
  if (list.end == SearchDiskStopped) {
    fprintf(stderr,
            "ravelin: the disk stopped answering: the search ended there; the list holds what "
            "was found before, marked partial\n");
  }
}

// Looks at the three counters only; how the search ended is in list.end and has to be tested
// separately.
bool everythingRead(const RecoveryList& list) {
  return list.fatSectorsUnreadable == 0 && list.directorySectorsUnreadable == 0 &&
         list.unreadable == 0;
}
