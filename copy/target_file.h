// The target file of a copy. It is written under a temporary name beside its final
// name and takes the final name only when it is whole: written, cut to size, stamped
// and closed. A file the user gave up is replaced by that rename in one step; a failure,
// an abort or a killed process never leaves a partial file under the final name, and
// the old file stays untouched until the new one is whole.
// Also the files the running copy command has written, which it never overwrites.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/report_file.h"
#include "platform/system.h"

// Buffers of target paths: the longest path any platform takes, in its longest form.
inline constexpr size_t TargetPathSize = 4096;

// The open target file; NoHandle when none is open.
extern OsHandle currentTarget;

// Whether the next target opened replaces the existing file at its path (the user gave
// it up). Cleared by every existence check.
void setTargetReplaces(bool replaces);

// Creates the temporary file for the target path as the current target file. 0, or -1
// after MsgOpenForWriteError with the path.
int openTargetFile(const char* path);
// Where the current target is written, and the unit of its writes without system
// caching (the sector size of its volume).
const char* targetWritePath();
uint32_t targetSectorSize();

// Closes the current target file. 0, or -1 after MsgWriteError when the system reports
// that written data did not get through.
int closeCurrentTarget();
// Ends the target opened last: closes it and, when whole, renames it over its final
// name; otherwise (or when that fails) deletes the temporary file. 0 when the final
// file is in place; -1 otherwise, after a message for a failure of its own.
int finishTarget(bool whole);

// The file being written is given up now, as an Abort gives it up (the session ends and
// the process may end before the copy unwinds): closed, its temporary file deleted,
// nothing told. The copy's own end then finds no target left to finish.
void abandonTarget();

// Forgets the files written by the last copy command.
void resetWrittenTargets();
// True when the file at path is one the running copy command has written.
bool writtenByThisCommand(const char* path);
