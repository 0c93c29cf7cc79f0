/*
 * Serves a recorder disk's file tree to libfuse as a read-only file system. Paths are looked up as
 * indexes into the entries of a tree set beforehand through setMountedDisk, and the callbacks here
 * only read that shared state. Opening a folder stores its index in the file handle, while opening
 * a file stores an allocated block index that reads use and release deletes. Operations that would
 * modify the volume are answered with EROFS.
 */
#include "cli/mount_operations.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "disk/recorder_disk.h"

namespace {

MountedDisk gDisk;

// The tree never changes while it is mounted: the kernel may keep what it was told.
constexpr double KeepSeconds = 24 * 3600;

// Files of this size or more (recordings) are read without the kernel's page cache:
// every read of a program comes to the mount as it is, so a large read is one large
// request instead of pieces of the cache's 128 KiB read-ahead. The kernel then maps
// such a file privately only (a shared map is refused with ENODEV). Smaller files
// (pictures, music) keep the cache, which serves small and repeated reads and maps.
constexpr uint64_t DirectReadSize = uint64_t{16} << 20;

int entryAt(const char* path) {
  // Gives -1 for a null path, which libfuse may pass because initMount sets nullpath_ok; callers
  // treat that as not found.
  return path ? findTargetPath(*gDisk.tree, path) : -1;
}

void fillStat(int index, struct stat* st) {
  const TargetEntry& entry = gDisk.tree->entries[index];
  memset(st, 0, sizeof *st);
  // Inode numbers are the entry's index plus one, since 0 commonly means no inode: entry 0 becomes
  // 1. They stay the same as long as the tree does.
  st->st_ino = static_cast<ino_t>(index) + 1;
  st->st_uid = getuid();
  st->st_gid = getgid();
  st->st_blksize = LargeClusterSize;
  // Entries without a date show the time of the mount, not 1970.
  time_t when = entry.dated ? static_cast<time_t>(entry.modifiedUtc) : gDisk.mountedAt;
  st->st_atim.tv_sec = st->st_mtim.tv_sec = st->st_ctim.tv_sec = when;
  if (entry.isFolder) {
    st->st_mode = S_IFDIR | 0555;
    // By Unix custom a folder has two links plus one for each subfolder: three subfolders and five
    // files give 5.
    st->st_nlink = 2 + std::count_if(entry.children.begin(), entry.children.end(),
                                     [](int child) { return gDisk.tree->entries[child].isFolder; });
    return;
  }
  st->st_mode = S_IFREG | 0444;
  st->st_nlink = 1;
  // A size no file offset can reach is cut to the largest one.
  st->st_size = static_cast<off_t>(std::min<uint64_t>(entry.size, INT64_MAX));
  // Counts units of 512 bytes, rounded up: 1000 bytes give 1 + 1 = 2. Adding the remainder
  // separately avoids the overflow that size + 511 could cause near the largest size.
  st->st_blocks = static_cast<blkcnt_t>(st->st_size / 512 + (st->st_size % 512 != 0));
}

void* initMount(fuse_conn_info*, fuse_config* config) {
  // Makes libfuse report the inode numbers from fillStat instead of making up its own.
  config->use_ino = 1;
  config->nullpath_ok = 1;
  config->kernel_cache = 1;
  config->entry_timeout = KeepSeconds;
  config->attr_timeout = KeepSeconds;
  // Names that were not found are remembered too, so repeated lookups of a missing file need not
  // come back here.
  config->negative_timeout = KeepSeconds;
  return nullptr;
}

int getAttributes(const char* path, struct stat* st, fuse_file_info*) {
  int index = entryAt(path);
  if (index < 0) return -ENOENT;
  fillStat(index, st);
  return 0;
}

int openFolder(const char* path, fuse_file_info* info) {
  int index = entryAt(path);
  if (index < 0) return -ENOENT;
  if (!gDisk.tree->entries[index].isFolder) return -ENOTDIR;
  // The index alone is enough for readFolder, and as nothing is allocated no folder release
  // callback is needed.
  info->fh = static_cast<uint64_t>(index);
  info->keep_cache = 1;
  return 0;
}

int readFolder(const char*, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info* info,
               fuse_readdir_flags) {
  auto index = static_cast<int>(info->fh);
  const TargetEntry& folder = gDisk.tree->entries[index];
  struct stat st;
  fillStat(index, &st);
  // Offset 0 in every fill call selects libfuse's whole-listing mode: the folder is given in one
  // pass, the incoming offset can be ignored, and a nonzero return means an error, not a full
  // buffer.
  fill(buffer, ".", &st, 0, static_cast<fuse_fill_dir_flags>(0));
  // An entry without a parent names itself as "..", as a root folder does.
  fillStat(folder.parent >= 0 ? folder.parent : index, &st);
  fill(buffer, "..", &st, 0, static_cast<fuse_fill_dir_flags>(0));
  for (int child : folder.children) {
    fillStat(child, &st);
    if (fill(buffer, gDisk.tree->entries[child].name.c_str(), &st, 0,
             static_cast<fuse_fill_dir_flags>(0)) != 0)
      return -ENOMEM;
  }
  return 0;
}

int openFile(const char* path, fuse_file_info* info) {
  // Tested before the lookup, so opening for writing gives EROFS even when the name does not
  // exist.
  if ((info->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
  int index = entryAt(path);
  if (index < 0) return -ENOENT;
  if (gDisk.tree->entries[index].isFolder) return -EISDIR;
  // Owned by the open handle until releaseFile deletes it. The nothrow form turns a lack of memory
  // into ENOMEM, where an exception would have to pass through libfuse's C code.
  auto* file = new (std::nothrow) TargetFileIndex;
  if (!file) return -ENOMEM;
  // Fills the index once per open, before its size decides on direct reading below; each read then
  // works from it without a path lookup.
  indexTargetFile(*gDisk.tree, index, file);
  info->fh = reinterpret_cast<uint64_t>(file);
  info->keep_cache = 1;
  // Exactly 16,777,216 bytes is already read directly; one byte less goes through the cache.
  info->direct_io = file->size >= DirectReadSize ? 1 : 0;
  return 0;
}

int readFile(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* info) {
  if (offset < 0) return -EINVAL;
  auto* file = reinterpret_cast<TargetFileIndex*>(info->fh);
  // The result is returned as an int, so a request is cut to INT_MAX bytes to keep the count from
  // turning into a negative error code.
  uint32_t count = static_cast<uint32_t>(std::min<size_t>(size, INT_MAX));
  uint32_t done = 0;
  // Any other outcome fails the whole request, even if done already counts some bytes.
  if (readTargetFile(*file, static_cast<uint64_t>(offset), buffer, count, &done) != IndexedReadDone)
    return -EIO;
  return static_cast<int>(done);
}

int releaseFile(const char*, fuse_file_info* info) {
  // The handle is the only owner of the index, so this is its one matching delete.
  delete reinterpret_cast<TargetFileIndex*>(info->fh);
  info->fh = 0;
  return 0;
}

int volumeStats(const char*, struct statvfs* st) {
  memset(st, 0, sizeof *st);
  st->f_bsize = LargeClusterSize;
  st->f_frsize = LargeClusterSize;
  uint32_t clusters = recorderDisk.fs1ClusterCount;
  // The marker for an unknown cluster count must not appear as a huge volume, so it becomes 0. The
  // free counts keep the zeros of the memset, which shows a volume with no room.
  st->f_blocks = clusters == NoDiskClusterCount ? 0 : clusters;
  st->f_files = gDisk.tree->entries.size();
  st->f_namemax = 255;
  st->f_flag = ST_RDONLY;
  return 0;
}

// Everything that would change the disk.
int refuse(const char*) {
  return -EROFS;
}
// Each callback slot has its own C signature, so one refusing function is needed per signature;
// slots with the same one share it, as symlink and link do.
int refuseMode(const char*, mode_t) {
  return -EROFS;
}
int refuseTwo(const char*, const char*) {
  return -EROFS;
}
int refuseRename(const char*, const char*, unsigned int) {
  return -EROFS;
}
int refuseMknod(const char*, mode_t, dev_t) {
  return -EROFS;
}
int refuseChmod(const char*, mode_t, fuse_file_info*) {
  return -EROFS;
}
int refuseChown(const char*, uid_t, gid_t, fuse_file_info*) {
  return -EROFS;
}
int refuseTruncate(const char*, off_t, fuse_file_info*) {
  return -EROFS;
}
int refuseWrite(const char*, const char*, size_t, off_t, fuse_file_info*) {
  return -EROFS;
}
int refuseCreate(const char*, mode_t, fuse_file_info*) {
  return -EROFS;
}
int refuseTimes(const char*, const struct timespec[2], fuse_file_info*) {
  return -EROFS;
}
int refuseSetXattr(const char*, const char*, const char*, size_t, int) {
  return -EROFS;
}
int refuseRemoveXattr(const char*, const char*) {
  return -EROFS;
}

fuse_operations makeOperations() {
  // Slots not assigned below stay null and libfuse handles them itself. The refusals are set
  // explicitly because for an empty slot such as mkdir it would answer ENOSYS.
  fuse_operations ops = {};
  ops.init = initMount;
  ops.getattr = getAttributes;
  ops.opendir = openFolder;
  ops.readdir = readFolder;
  ops.open = openFile;
  ops.read = readFile;
  ops.release = releaseFile;
  ops.statfs = volumeStats;
  ops.mknod = refuseMknod;
  ops.mkdir = refuseMode;
  ops.unlink = refuse;
  ops.rmdir = refuse;
  ops.symlink = refuseTwo;
  ops.rename = refuseRename;
  ops.link = refuseTwo;
  ops.chmod = refuseChmod;
  ops.chown = refuseChown;
  ops.truncate = refuseTruncate;
  ops.write = refuseWrite;
  ops.setxattr = refuseSetXattr;
  ops.removexattr = refuseRemoveXattr;
  ops.create = refuseCreate;
  ops.utimens = refuseTimes;
  return ops;
}

}  // namespace

void setMountedDisk(const MountedDisk& disk) {
  // Must happen before the first callback, since lookups go straight through gDisk.tree.
  gDisk = disk;
}

const fuse_operations& mountOperations() {
  // Built once on the first call and kept until the program ends, so the returned reference stays
  // valid for the whole mount.
  static const fuse_operations operations = makeOperations();
  return operations;
}
