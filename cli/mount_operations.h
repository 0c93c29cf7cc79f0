// The file-system operations of a mounted recorder disk (FUSE 3): the tree a copy of
// the whole disk writes (copy/target_tree.h) served read-only. Folders list their
// entries, files have the copy's size and date and are read through a cluster index
// built when they are opened. Everything that would change something answers EROFS;
// a byte the disk does not give answers EIO for that read alone.
#pragma once

#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <ctime>

#include "copy/target_tree.h"

// What the operations serve; set before the mount and kept until it ends.
struct MountedDisk {
  const TargetTree* tree = nullptr;
  time_t mountedAt = 0;  // the time of folders and of files whose date does not convert
};

void setMountedDisk(const MountedDisk& disk);

const fuse_operations& mountOperations();
