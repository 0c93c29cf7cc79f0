// Extraction of one file of the catalogue: its cluster chain followed through FAT 1,
// every 512 KiB cluster read from the recorder disk and appended to the current target
// file (copy/target_file.h), which is then cut to the file's exact size and stamped
// with its date and time. Also the parts of a title folder one after the other into
// one target file, and what the copy options add on the way: the holes of a rescue
// copy and the bytes of the manifest's hash (copy/copy_options.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/progress.h"
#include "catalogue/node_store.h"
#include "copy/target_file.h"
#include "platform/system.h"

// Clusters read ahead of the writes (copy/read_ahead.h): 1 reads each cluster only when
// the one before is written, as a copy without reading ahead; 0 the default.
void setReadAheadDepth(uint32_t depth);

// The hooks extractFile calls around and between clusters; nullptr calls none.
void installCopyProgress(const CopyProgress* hooks);
const CopyProgress* installedCopyProgress();

// Writes the file described by info to the current target file, opened for targetPath
// (named in messages). On success (0) the current target file is open again for reading
// and writing and holds exactly info.size bytes with its time stamps set; the caller
// finishes it (finishTarget). On failure or abort (-1) the caller finishes it as not
// whole, which deletes it.
int extractFile(const NodeInfo& info, const char* progressText, const char* targetPath);

// A part of a copy: size bytes from the FAT 1 chain that starts at firstCluster, or,
// for a part that no chain holds any more (a recovered recording), from the listed
// clusters in their order, the first from offset bytes into it (a multiple of 512).
struct CopyPart {
  uint64_t size = 0;
  uint32_t firstCluster = 0;
  const std::vector<uint32_t>* clusters = nullptr;
  uint32_t offset = 0;
};
inline CopyPart chainPart(const NodeInfo& info) {
  return {info.size, info.firstCluster, nullptr, 0};
}

// The same for the count parts one after the other, in the given order, as one file:
// the bytes of each part follow the last byte of the one before. whole gives the
// copy's size and date; a whole without a date (year 0) leaves the times as the system
// set them, as any date that does not convert does.
int extractParts(const CopyPart* parts, size_t count, const NodeInfo& whole,
                 const char* progressText, const char* targetPath);
