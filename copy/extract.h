// Extraction of one file of the catalogue: its cluster chain followed through FAT 1,
// every 512 KiB cluster read from the recorder disk and appended to the current target
// file, which is then cut to the file's exact size and stamped with its date and time.
// Also the current target file: one handle slot shared by extraction, the copy
// commands and the target checks.
#pragma once

#include <cstdint>

#include "catalogue/node_store.h"
#include "copy/progress.h"
#include "platform/system.h"

// The target file being written; NoHandle when none is open.
extern OsHandle currentTarget;

// Closes the current target file. 0, or -1 after message 83 when the system reports
// that written data did not get through.
int closeCurrentTarget();

// The hooks extractFile calls around and between clusters; nullptr calls none.
void installCopyProgress(const CopyProgress* hooks);
const CopyProgress* installedCopyProgress();

// Writes the file described by info to the current target file, opened at targetPath
// for writing. On success (0) the current target file is open again for reading and
// writing and holds exactly info.size bytes with its time stamps set; the caller
// closes it. On failure or abort (-1) the caller closes it and deletes targetPath.
int extractFile(const NodeInfo& info, const char* progressText, const char* targetPath);
