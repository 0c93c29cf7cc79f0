// How a search of the disk, or one of its phases, ended.
#pragma once

enum SearchEnd {
  SearchFinished,     // it went to its end: what was found is all the disk holds
  SearchAborted,      // the user stopped it
  SearchDiskStopped,  // the disk stopped answering
  SearchFailed,       // nothing could be searched: no disk, or no FAT 1 (told)
};
