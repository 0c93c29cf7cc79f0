// The system table on Linux: image files or block devices as drives, POSIX files,
// heap memory, the C library's locale for dates and times, UTF-8 texts.
#include "platform/system_posix.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <limits.h>
#include <linux/fs.h>
#include <linux/hdreg.h>
#include <linux/magic.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/system.h"

// Zeroed until initSystem runs, so no entry can be called before that.
System sys;

namespace {

// Error code for a read or write that moved fewer bytes than asked without an error.
constexpr uint32_t ErrorShortTransfer = 0x20000001u;

// Each thread its own, as the system keeps errno (a copy reads ahead on a thread of its
// own).
thread_local uint32_t gLastError = 0;
// Holds either the paths given to posixSetDrives or those found in /sys/block; the two flags below
// tell which.
std::vector<std::string> gDrives;
bool gDrivesGiven = false;
bool gSystemDrivesListed = false;
// Empty means the default place under the user's configuration folder.
std::string gConfigPath;

// The error comes in as a value, so errno is read before any later call can change it. The fixed
// -1 lets callers fail in one return statement.
int fail(int error) {
  gLastError = static_cast<uint32_t>(error);
  return -1;
}

// The same for functions that return a handle.
OsHandle failHandle(int error) {
  gLastError = static_cast<uint32_t>(error);
  return NoHandle;
}

// Text and its NUL must both fit: a buffer of 8 takes at most 7 bytes. A longer text is refused
// whole, not cut.
int copyOut(const std::string& text, char* out, size_t size) {
  if (size == 0 || text.size() >= size) return fail(ENAMETOOLONG);
  memcpy(out, text.c_str(), text.size() + 1);
  return 0;
}

void listSystemDrives() {
  // Set before the folder is opened, so a failed listing is not tried again at each call.
  gSystemDrivesListed = true;
  gDrives.clear();
  DIR* dir = opendir("/sys/block");
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;
    // An rfind that may match at position 0 only is a prefix test; it drops loop devices and RAM
    // disks.
    if (name.rfind("loop", 0) == 0 || name.rfind("ram", 0) == 0 || name.rfind("zram", 0) == 0)
      continue;
    gDrives.push_back("/dev/" + name);
  }
  closedir(dir);
  // readdir promises no order; sorting makes an index mean the same drive as long as the same
  // devices are present.
  std::sort(gDrives.begin(), gDrives.end());
}

// The system's drives are listed at the first call, not at start. The failure past the last drive
// is how a caller counting up finds the end.
int drivePath(int index, char* out, size_t size) {
  if (!gDrivesGiven && !gSystemDrivesListed) listSystemDrives();
  if (index < 0 || static_cast<size_t>(index) >= gDrives.size()) return fail(ENOENT);
  return copyOut(gDrives[index], out, size);
}

// Serves image files and devices alike; the handle cannot be written through.
OsHandle openReadOnly(const char* path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failHandle(errno);
  return fd;
}

int driveGeometry(OsHandle drive, DriveGeometry* geometry) {
  struct stat st;
  int fd = static_cast<int>(drive);
  if (fstat(fd, &st) != 0) return fail(errno);
  *geometry = DriveGeometry{};
  // For a block device st_size does not tell the capacity, so the size is asked of the driver
  // below. Anything else keeps the default sector size of 512.
  if (!S_ISBLK(st.st_mode)) {
    geometry->size = static_cast<uint64_t>(st.st_size);
    return 0;
  }
  uint64_t bytes = 0;
  int sectorSize = 0;
  if (ioctl(fd, BLKGETSIZE64, &bytes) != 0 || ioctl(fd, BLKSSZGET, &sectorSize) != 0)
    return fail(errno);
  geometry->size = bytes;
  if (sectorSize > 0) geometry->logicalSectorSize = static_cast<uint32_t>(sectorSize);
  return 0;
}

// A small file of sysfs, or empty.
std::string sysfsText(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::string();
  char bytes[512];
  ssize_t got = read(fd, bytes, sizeof bytes);
  close(fd);
  return got > 0 ? std::string(bytes, static_cast<size_t>(got)) : std::string();
}

// Whether a text holds anything but blanks, line ends and NULs.
bool saysSomething(const std::string& text) {
  // The length 4 is given because the set itself contains a NUL, at which a plain C string would
  // end.
  return text.find_first_not_of(std::string(" \t\n\0", 4)) != std::string::npos;
}

// A block device's serial: from sysfs (the device's own file, virtio's, or the unit
// serial number page of SCSI and of SATA behind it), else from the ATA identify data.
// A partition's is its disk's. An image file tells none.
int driveSerial(OsHandle drive, char* out, size_t size) {
  struct stat st;
  int fd = static_cast<int>(drive);
  if (fstat(fd, &st) != 0) return fail(errno);
  if (!S_ISBLK(st.st_mode)) return fail(ENOTTY);
  std::string block = "/sys/dev/block/" + std::to_string(major(st.st_rdev)) + ":" +
                      std::to_string(minor(st.st_rdev));
  // A partition's folder has a file named partition and lies inside its disk's folder. For device
  // 8:1 the path becomes /sys/dev/block/8:1/.., which the link resolves to the disk.
  if (access((block + "/partition").c_str(), F_OK) == 0) block += "/..";
  std::string serial = sysfsText(block + "/device/serial");
  if (!saysSomething(serial)) serial = sysfsText(block + "/serial");
  if (!saysSomething(serial)) {
    // The page: its code, its length at byte 3, then the serial.
    std::string page = sysfsText(block + "/device/vpd_pg80");
    // The length byte is taken as unsigned, since a value from 0x80 up would otherwise turn
    // negative. substr cuts a length that runs past the page.
    serial = page.size() > 4 ? page.substr(4, static_cast<uint8_t>(page[3])) : std::string();
  }
  if (!saysSomething(serial)) {
    hd_driveid identify = {};
    if (ioctl(fd, HDIO_GET_IDENTITY, &identify) == 0) {
      // The field has a fixed size and need not end in a NUL, so its length is passed along.
      serial.assign(reinterpret_cast<const char*>(identify.serial_no), sizeof identify.serial_no);
    }
  }
  if (!saysSomething(serial)) return fail(ENODATA);
  // Ends at the first NUL; without one, find gives npos and the whole text is taken.
  return copyOut(serial.substr(0, serial.find('\0')), out, size);
}

OsHandle openForReading(const char* path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failHandle(errno);
  struct stat st;
  // Opening a folder read-only succeeds on Linux, so folders are turned away here.
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return failHandle(EISDIR);
  }
  return fd;
}

int seekFile(OsHandle file, uint64_t offset) {
  // A larger offset would become negative in the signed off_t.
  if (offset > static_cast<uint64_t>(INT64_MAX)) return fail(EINVAL);
  if (lseek(static_cast<int>(file), static_cast<off_t>(offset), SEEK_SET) < 0) return fail(errno);
  return 0;
}

// read may return less than was asked, so the loop goes on until the buffer is full, the data ends
// or an error comes. After an error, done still tells how many bytes came before it.
int readFile(OsHandle file, void* buffer, uint32_t size, uint32_t* done) {
  *done = 0;
  auto* bytes = static_cast<char*>(buffer);
  while (*done < size) {
    ssize_t got = read(static_cast<int>(file), bytes + *done, size - *done);
    if (got < 0) {
      // A signal that interrupted the call before it moved data is no error; the read is simply
      // repeated.
      if (errno == EINTR) continue;
      return fail(errno);
    }
    if (got == 0) break;
    *done += static_cast<uint32_t>(got);
  }
  // The end of the data is not a failure: the result is 0, and the caller must compare done with
  // size. The last error is set for a caller that treats the shortage as one.
  if (*done < size) gLastError = ErrorShortTransfer;
  return 0;
}

// As readFile does, goes on after partial writes and leaves in done the bytes written before an
// error.
int writeFile(OsHandle file, const void* buffer, uint32_t size, uint32_t* done) {
  *done = 0;
  auto* bytes = static_cast<const char*>(buffer);
  while (*done < size) {
    ssize_t put = write(static_cast<int>(file), bytes + *done, size - *done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    // Leaving the loop here keeps a write that accepts nothing from repeating for ever.
    if (put == 0) {
      gLastError = ErrorShortTransfer;
      break;
    }
    *done += static_cast<uint32_t>(put);
  }
  return 0;
}

void closeHandle(OsHandle file) {
  // NoHandle is passed over, so a caller can close a handle whose opening failed.
  if (file != NoHandle) close(static_cast<int>(file));
}

// The results are first set to data from offset on with no known end, which is what each early
// return then means. The lseek calls move the handle's position, so a seekFile must come before
// the next read.
int dataRange(OsHandle file, uint64_t offset, uint64_t* dataStart, uint64_t* dataEnd) {
  *dataStart = offset;
  *dataEnd = UINT64_MAX;
  struct stat st;
  int fd = static_cast<int>(file);
  if (fstat(fd, &st) != 0) return fail(errno);
  // Block devices hold no holes.
  if (!S_ISREG(st.st_mode)) return 0;
  off_t data = lseek(fd, static_cast<off_t>(offset), SEEK_DATA);
  if (data < 0) {
    // ENXIO says that no data follows offset.
    if (errno == ENXIO) {
      *dataStart = UINT64_MAX;
      return 0;
    }
    // A file system that does not tell: data throughout.
    return 0;
  }
  // The end of the file counts as a hole. With data at 0 to 4096 and at 8192 to 12288, an offset
  // of 5000 gives a start of 8192 and an end of 12288.
  off_t hole = lseek(fd, data, SEEK_HOLE);
  *dataStart = static_cast<uint64_t>(data);
  if (hole >= data) *dataEnd = static_cast<uint64_t>(hole);
  return 0;
}

int fileSize(OsHandle file, uint64_t* size) {
  struct stat st;
  if (fstat(static_cast<int>(file), &st) != 0) return fail(errno);
  *size = static_cast<uint64_t>(st.st_size);
  return 0;
}

OsHandle createAlways(const char* path) {
  // O_TRUNC empties an existing file at once, at opening. The mode 0666 is narrowed by the
  // process's umask.
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return failHandle(errno);
  return fd;
}

OsHandle createNewTarget(const char* path) {
  // O_EXCL makes the test and the creation one step, so a file that appears meanwhile is not
  // overwritten.
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return failHandle(errno);
  return fd;
}

OsHandle reopenTarget(const char* path) {
  // Without O_CREAT a missing file is an error, and the present content stays.
  int fd = open(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) return failHandle(errno);
  return fd;
}

int setFileEnd(OsHandle file, uint64_t size) {
  if (size > static_cast<uint64_t>(INT64_MAX)) return fail(EINVAL);
  // ftruncate does not move the position, so the seek is needed to leave it at size. A file that
  // grows reads as zeros in the new part.
  if (lseek(static_cast<int>(file), static_cast<off_t>(size), SEEK_SET) < 0) return fail(errno);
  if (ftruncate(static_cast<int>(file), static_cast<off_t>(size)) != 0) return fail(errno);
  return 0;
}

// The month must be 1 to 12, as it indexes the table. 2000 and 2024 have 29 days in February, 1900
// has 28.
int daysInMonth(int year, int month) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return days[month - 1];
}

// The range the Windows calendar functions accept.
bool validTime(const LocalTime& t) {
  if (t.year < 1601 || t.year > 30827) return false;
  if (t.month < 1 || t.month > 12) return false;
  // The month is tested before this line because daysInMonth indexes its table by it. The day of
  // the week is not tested at all.
  if (t.day < 1 || t.day > daysInMonth(t.year, t.month)) return false;
  return t.hour < 24 && t.minute < 60 && t.second < 60 && t.milliseconds < 1000;
}

// struct tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2. The -1 in
// tm_isdst lets mktime work out whether summer time applied.
struct tm toTm(const LocalTime& t) {
  struct tm value = {};
  value.tm_year = t.year - 1900;
  value.tm_mon = t.month - 1;
  value.tm_mday = t.day;
  value.tm_hour = t.hour;
  value.tm_min = t.minute;
  value.tm_sec = t.second;
  value.tm_isdst = -1;
  return value;
}

int localToUtc(const LocalTime& local, int64_t* utcSeconds) {
  if (!validTime(local)) return fail(EINVAL);
  struct tm value = toTm(local);
  // mktime returns -1 both for an error and for the second before 1970 began in UTC. Clearing
  // errno first lets the test below tell them apart.
  errno = 0;
  time_t result = mktime(&value);
  if (result == static_cast<time_t>(-1) && errno != 0) return fail(errno);
  *utcSeconds = static_cast<int64_t>(result);
  return 0;
}

// localtime_r fills a struct of the caller's, so threads do not share a result. Whole seconds come
// in, so the milliseconds are 0.
int utcToLocal(int64_t utcSeconds, LocalTime* local) {
  time_t when = static_cast<time_t>(utcSeconds);
  struct tm value;
  if (!localtime_r(&when, &value)) return fail(EINVAL);
  local->year = static_cast<uint16_t>(value.tm_year + 1900);
  local->month = static_cast<uint16_t>(value.tm_mon + 1);
  local->dayOfWeek = static_cast<uint16_t>(value.tm_wday);
  local->day = static_cast<uint16_t>(value.tm_mday);
  local->hour = static_cast<uint16_t>(value.tm_hour);
  local->minute = static_cast<uint16_t>(value.tm_min);
  local->second = static_cast<uint16_t>(value.tm_sec);
  local->milliseconds = 0;
  return 0;
}

int setFileTimes(OsHandle file, const LocalTime& local) {
  int64_t utc;
  // localToUtc has already set the last error.
  if (localToUtc(local, &utc) != 0) return -1;
  struct timespec times[2];
  times[0].tv_sec = static_cast<time_t>(utc);
  times[0].tv_nsec = 0;
  // The access and the modification time get the same value; futimens has no entry for the inode's
  // change time.
  times[1] = times[0];
  if (futimens(static_cast<int>(file), times) != 0) return fail(errno);
  return 0;
}

int closeTarget(OsHandle file) {
  if (file == NoHandle) return 0;
  // The descriptor is gone after close whatever it returns; an interrupted close has
  // still handed the data on.
  if (close(static_cast<int>(file)) != 0 && errno != EINTR) return fail(errno);
  return 0;
}

int deleteFile(const char* path) {
  if (unlink(path) != 0) return fail(errno);
  return 0;
}

OsHandle openImage(const char* path) {
  // No O_TRUNC: an existing image keeps what it holds.
  int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return failHandle(errno);
  return fd;
}

int flushFile(OsHandle file) {
  // Returns when the system reports the file's data and metadata as written out.
  if (fsync(static_cast<int>(file)) != 0) return fail(errno);
  return 0;
}

int replaceDurably(const char* from, const char* to) {
  // The rename swaps the name in one step, so whoever opens the path finds the old file or the new
  // one. It does not write out the content of from; that takes a flushFile before this call.
  if (rename(from, to) != 0) return fail(errno);
  // The folder's entry is what a power loss would otherwise lose.
  std::string folder = to;
  size_t cut = folder.find_last_of('/');
  // The path a/b gives a, /b gives / and a bare b gives the current folder.
  folder = cut == std::string::npos ? "." : cut == 0 ? "/" : folder.substr(0, cut);
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail(errno);
  // The error is kept before close, which may change errno.
  int result = fsync(fd) == 0 ? 0 : fail(errno);
  close(fd);
  return result;
}

int renameFile(const char* from, const char* to, bool replace) {
  if (replace) return rename(from, to) == 0 ? 0 : fail(errno);
  // The kernel tests for the target and renames in one step, so an existing file is not replaced.
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  // These two codes mean that the flag or the call is not supported; any other error, an existing
  // target included, is final.
  if (errno != EINVAL && errno != ENOSYS) return fail(errno);
  // A file system without the no-replace rename: the existence test comes first.
  struct stat st;
  // lstat does not follow links, so even a link that leads nowhere counts as existing.
  if (lstat(to, &st) == 0) return fail(EEXIST);
  return rename(from, to) == 0 ? 0 : fail(errno);
}

int fileIdentity(const char* path, FileIdentity* identity) {
  struct stat st;
  // Links are followed, and device with inode names the file itself, so different paths to one
  // file compare equal.
  if (stat(path, &st) != 0) return fail(errno);
  identity->volume = static_cast<uint64_t>(st.st_dev);
  identity->file = static_cast<uint64_t>(st.st_ino);
  return 0;
}

// Not found is 0 here, not -1, and any failure of stat counts as that; the last error tells the
// reason. Links are followed, and a folder's size is given as 0.
int findFile(const char* path, FileEntry* entry) {
  struct stat st;
  if (stat(path, &st) != 0) {
    gLastError = static_cast<uint32_t>(errno);
    return 0;
  }
  entry->size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  entry->lastWriteUtc = static_cast<int64_t>(st.st_mtim.tv_sec);
  entry->isFolder = S_ISDIR(st.st_mode);
  return 1;
}

int createFolder(const char* path) {
  // Makes one level: the parent must exist, and a folder already there is an error.
  if (mkdir(path, 0777) != 0) return fail(errno);
  return 0;
}

// The nearest existing folder at or above path, for volume queries.
std::string existingFolderOf(const char* path) {
  // A target's folders may not have been made yet. If /mnt/a/b is missing, /mnt/a and then /mnt
  // are tried. A path that exists is returned as it is, even when it names a file.
  std::string folder = path;
  struct stat st;
  while (!folder.empty() && stat(folder.c_str(), &st) != 0) {
    size_t cut = folder.find_last_of('/');
    if (cut == std::string::npos) return ".";
    // Cutting at the leading slash keeps that slash, so the search ends at the root and not at an
    // empty text.
    folder.resize(cut == 0 ? 1 : cut);
  }
  return folder.empty() ? "." : folder;
}

// f_bavail leaves out the blocks reserved for the superuser, f_bfree includes them. Both are
// counted in units of f_frsize.
int freeSpace(const char* path, uint64_t* availableToUser, uint64_t* totalFree) {
  struct statvfs st;
  if (statvfs(existingFolderOf(path).c_str(), &st) != 0) return fail(errno);
  *availableToUser = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
  *totalFree = static_cast<uint64_t>(st.f_bfree) * st.f_frsize;
  return 0;
}

int volumeFileSystem(const char* path, char* name, size_t size) {
  struct statfs st;
  if (statfs(existingFolderOf(path).c_str(), &st) != 0) return fail(errno);
  // Stays for each type that the switch does not list; an unknown file system is not an error.
  const char* text = "OTHER";
  switch (static_cast<unsigned long>(st.f_type)) {
    case MSDOS_SUPER_MAGIC:
      text = "FAT32";
      break;
    case EXT4_SUPER_MAGIC:
      text = "EXT4";
      break;
    case TMPFS_MAGIC:
      text = "TMPFS";
      break;
    case BTRFS_SUPER_MAGIC:
      text = "BTRFS";
      break;
    case XFS_SUPER_MAGIC:
      text = "XFS";
      break;
    case 0x5346544eUL:
      text = "NTFS";
      break;
    case 0x2011bab0UL:
      text = "EXFAT";
      break;
  }
  return copyOut(text, name, size);
}

int clusterSize(const char* path, uint32_t* bytes) {
  struct statvfs st;
  if (statvfs(existingFolderOf(path).c_str(), &st) != 0) return fail(errno);
  // f_bsize steps in where a file system reports no fragment size; a unit that does not fit in 32
  // bits is refused.
  unsigned long unit = st.f_frsize ? st.f_frsize : st.f_bsize;
  if (unit == 0 || unit > UINT32_MAX) return fail(EINVAL);
  *bytes = static_cast<uint32_t>(unit);
  return 0;
}

// Writes go through the system's cache here: any length is a whole unit.
int sectorSize(const char*, uint32_t* bytes) {
  *bytes = 512;
  return 0;
}

bool endsWithNoCase(const std::string& text, const char* tail) {
  size_t n = strlen(tail);
  // The text must be longer than the tail, so a file named just .txt does not match the extension
  // txt.
  return text.size() > n && strcasecmp(text.c_str() + text.size() - n, tail) == 0;
}

// The extension comes without its dot and in either case. Names arrive in the folder's own order,
// unsorted.
int listFiles(const char* folder, const char* extension,
              void (*found)(const char* name, void* context), void* context) {
  DIR* dir = opendir(folder);
  if (!dir) return fail(errno);
  std::string tail = std::string(".") + extension;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (!endsWithNoCase(name, tail.c_str())) continue;
    std::string full = std::string(folder) + "/" + name;
    struct stat st;
    // The type is asked with stat, so a link to a regular file is listed, while folders and links
    // that lead nowhere are passed over.
    if (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // The name belongs to this turn of the loop; found must copy it to keep it.
    found(name.c_str(), context);
  }
  closedir(dir);
  return 0;
}

// Large requests are refused rather than handed to the allocator: no table of a
// real recorder disk comes near this.
constexpr uint64_t MaxPageBlock = uint64_t{1} << 31;

void* allocPages(uint64_t size) {
  // Size 0 is refused because calloc may answer it with either nullptr or a pointer. Exactly 2 GiB
  // still passes.
  if (size == 0 || size > MaxPageBlock) {
    gLastError = ENOMEM;
    return nullptr;
  }
  // calloc gives the zero-filled memory that the table promises.
  void* block = calloc(1, static_cast<size_t>(size));
  if (!block) gLastError = ENOMEM;
  return block;
}

int freePages(void* block) {
  free(block);
  return 0;
}

int executablePath(char* out, size_t size) {
  if (size == 0) return fail(ENAMETOOLONG);
  ssize_t n = readlink("/proc/self/exe", out, size - 1);
  if (n < 0) return fail(errno);
  // readlink adds no NUL and does not say when it cut the path, so a result that fills the whole
  // room is taken as cut.
  if (static_cast<size_t>(n) >= size - 1) return fail(ENAMETOOLONG);
  out[n] = 0;
  return 0;
}

// An empty variable counts as not set. With neither variable, the folder lies under the current
// one.
std::string defaultConfigFolder() {
  const char* xdg = getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg) return std::string(xdg) + "/ravelin";
  const char* home = getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.config/ravelin";
}

// For /a/b this makes /a, then /a/b; starting at 1 steps over the leading slash. Results are
// ignored, since mkdir also fails for a folder that exists; a real failure shows when the file is
// opened.
void makeFolders(const std::string& folder) {
  for (size_t i = 1; i <= folder.size(); ++i) {
    if (i == folder.size() || folder[i] == '/') mkdir(folder.substr(0, i).c_str(), 0777);
  }
}

int configPath(char* out, size_t size, bool forWriting) {
  // A path set by posixSetConfigPath is used as given, and no folder is made for it.
  std::string path = gConfigPath;
  if (path.empty()) {
    std::string folder = defaultConfigFolder();
    if (forWriting) makeFolders(folder);
    path = folder + "/ravelin.conf";
  }
  return copyOut(path, out, size);
}

std::string folderOf(const std::string& path) {
  size_t cut = path.find_last_of('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : path.substr(0, cut);
}

// First the folder of the configuration file, then that of the program. The caller counts index up
// until the -1.
int languageFolder(int index, char* out, size_t size) {
  char path[4096];
  if (index == 0) {
    // Asked for without writing, so that a search for language files does not create the folder.
    if (configPath(path, sizeof path, false) != 0) return -1;
    return copyOut(folderOf(path), out, size);
  }
  if (index == 1) {
    if (executablePath(path, sizeof path) != 0) return -1;
    return copyOut(folderOf(path), out, size);
  }
  return fail(ENOENT);
}

int tempFolder(char* out, size_t size) {
  const char* folder = getenv("TMPDIR");
  std::string path = folder && *folder ? folder : "/tmp";
  // Slashes at the end go, so that a caller can add its own; a lone / stays.
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return copyOut(path, out, size);
}

void localTime(LocalTime* now) {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  utcToLocal(tv.tv_sec, now);
  // Set after utcToLocal, which puts 0 there.
  now->milliseconds = static_cast<uint16_t>(tv.tv_usec / 1000);
}

uint32_t tickCount() {
  struct timespec ts;
  // The monotonic clock does not jump when the PC's time is changed, so differences of ticks
  // measure real waits.
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Worked out in 64 bits and then cut to 32, so the value wraps about every 49.7 days; compare
  // ticks by unsigned subtraction.
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + ts.tv_nsec / 1000000);
}

bool localeIsRussian() {
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  for (const char* name : names) {
    const char* value = getenv(name);
    if (!value || !*value) continue;
    // The first variable that is set and not empty decides, even if a later one says otherwise. ru
    // and ru_RU.UTF-8 match; a longer word that starts with ru does not.
    return value[0] == 'r' && value[1] == 'u' &&
           (value[2] == 0 || value[2] == '_' || value[2] == '.' || value[2] == '@');
  }
  return false;
}

int formatWith(const char* format, const LocalTime& time, char* out, size_t size) {
  if (!validTime(time)) return fail(EINVAL);
  struct tm value = toTm(time);
  // validTime does not look at the day of the week; the remainder keeps it in the range that
  // strftime expects.
  value.tm_wday = time.dayOfWeek % 7;
  // strftime returns 0 when the text does not fit, and the buffer's content is then undefined.
  if (size == 0 || strftime(out, size, format, &value) == 0) return fail(ENAMETOOLONG);
  return 0;
}

int formatShortDate(const LocalTime& time, char* out, size_t size) {
  // The format follows the locale that the program has set; without a setlocale call it is that of
  // the C locale.
  return formatWith(nl_langinfo(D_FMT), time, out, size);
}

int formatTime24(const LocalTime& time, char* out, size_t size) {
  const char* format = nl_langinfo(T_FMT);
  // The locale's own format is kept when it counts 24 hours; a 12-hour one gives way to the fixed
  // form.
  bool twentyFour = strstr(format, "%H") || strstr(format, "%T") || strstr(format, "%k");
  return formatWith(twentyFour ? format : "%H:%M:%S", time, out, size);
}

// Appends code point c as UTF-8 if it fits; returns the new length or -1.
int putUtf8(uint32_t c, char* out, int length, int size) {
  char bytes[4];
  int n;
  if (c < 0x80) {
    bytes[0] = static_cast<char>(c);
    n = 1;
  } else if (c < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (c >> 6));
    bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
    n = 2;
  } else if (c < 0x10000) {
    // U+20AC becomes E2 82 AC: the top four bits go here, then six bits into each of the two
    // following bytes.
    bytes[0] = static_cast<char>(0xE0 | (c >> 12));
    bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
    n = 3;
  } else {
    bytes[0] = static_cast<char>(0xF0 | (c >> 18));
    bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
    n = 4;
  }
  // Tested before anything is copied, so a character is never written in part.
  if (length + n > size) return -1;
  memcpy(out + length, bytes, n);
  return length + n;
}

int wideToNarrow(const uint16_t* units, int count, char* out, int size) {
  int length = 0;
  for (int i = 0; i < count; ++i) {
    uint32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && units[i + 1] >= 0xDC00 &&
        units[i + 1] < 0xE000) {
      // The units D83D and DE00 make 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra ++i steps
      // over the second unit.
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;  // a lone surrogate
    }
    int next = putUtf8(c, out, length, size);
    // A full buffer ends the text after the last whole character and is no error. No NUL is added:
    // the caller goes by the length returned.
    if (next < 0) break;
    length = next;
  }
  return length;
}

std::string fromTextFile(const char* bytes, size_t count) {
  return std::string(bytes, count);
}

std::string toTextFile(const char* text) {
  return text;
}

// Windows-1252 from 0x80 to 0x9F; the five bytes it leaves undefined are 0 here.
const uint16_t Windows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

int codePageToNarrow(const char* bytes, size_t count, char* out, size_t size) {
  if (size == 0) return fail(ENAMETOOLONG);
  int length = 0;
  for (size_t i = 0; i < count && bytes[i]; ++i) {
    auto byte = static_cast<unsigned char>(bytes[i]);
    uint32_t c = byte;
    // Outside 0x80 to 0x9F the byte value of Windows-1252 is the Unicode code point itself, so
    // just these 32 need the table.
    if (byte >= 0x80 && byte < 0xA0) c = Windows1252High[byte - 0x80];
    // An undefined byte stands for no character: it is shown as a control character is.
    if (c == 0) c = '_';
    // One byte is held back for the NUL after the loop. Unlike wideToNarrow, a text that does not
    // fit fails, and out is then left without its NUL.
    length = putUtf8(c, out, length, static_cast<int>(size) - 1);
    if (length < 0) return fail(ENAMETOOLONG);
  }
  out[length] = 0;
  return 0;
}

// The value is the calling thread's own, so ask on the thread where the call failed, and soon:
// successful calls do not clear it.
uint32_t lastError() {
  return gLastError;
}

void setLastError(uint32_t code) {
  gLastError = code;
}

bool isNotReady(uint32_t code) {
  // ENOMEDIUM is the system's answer for a drive with no medium in it.
  return code == ENOMEDIUM;
}

void errorText(uint32_t code, char* out, size_t size) {
  if (size == 0) return;
  // This code is the program's own and unknown to strerror, so it gets its text here.
  if (code == ErrorShortTransfer) {
    snprintf(out, size, "%s",
             "The end of the file or device was reached before all data was read.");
  } else {
    snprintf(out, size, "%s", strerror(static_cast<int>(code)));
  }
}

// Threads for work that may block, and signals between them.
struct ThreadStart {
  void (*run)(void*);
  void* context;
};

void* runThread(void* start) {
  // Copied and freed before the work starts, because that work may last until the program ends.
  ThreadStart begun = *static_cast<ThreadStart*>(start);
  delete static_cast<ThreadStart*>(start);
  begun.run(begun.context);
  return nullptr;
}

int startThread(void (*run)(void*), void* context) {
  auto* start = new ThreadStart{run, context};
  // The process's signals (Ctrl-C) go to its other threads: a read on this one is never
  // cut short by them.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  // A new thread inherits the mask of its creator, so the signals are blocked before it is made
  // and the creator's own mask is put back right after. Blocking them inside the new thread would
  // leave a gap at its start.
  pthread_sigmask(SIG_SETMASK, &all, &before);
  pthread_t thread;
  int error = pthread_create(&thread, nullptr, runThread, start);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (error != 0) {
    // The thread never ran, so start is still owned here. pthread_create returns its error and
    // does not set errno.
    delete start;
    return fail(error);
  }
  // Nothing joins the thread; detached, it gives its resources back when it ends.
  pthread_detach(thread);
  return 0;
}

}  // namespace

// set is read and written under lock and is not put back to false, so one object serves for one
// event.
struct SysSignal {
  std::mutex lock;
  std::condition_variable raised;
  bool set = false;
};

namespace {

SysSignal* newSignal() {
  return new SysSignal;
}

void raiseSignal(SysSignal* signal) {
  {
    // Changing the flag under the lock means that a waiter cannot miss it between testing the flag
    // and going to sleep.
    std::lock_guard<std::mutex> held(signal->lock);
    signal->set = true;
  }
  signal->raised.notify_all();
}

int waitSignal(SysSignal* signal, int (*answer)(void*), void* context) {
  constexpr auto AnswerEvery = std::chrono::milliseconds(100);
  while (true) {
    {
      std::unique_lock<std::mutex> held(signal->lock);
      // The flag is tested before sleeping, so a signal raised earlier returns at once, and a
      // wake-up without cause goes on waiting.
      if (signal->raised.wait_for(held, AnswerEvery, [&] { return signal->set; })) return 0;
    }
    // Called with the lock released, so raiseSignal is not held up while answer works. After a 1
    // the signal may still be raised later. With no answer function the wait lasts until the
    // signal comes.
    if (answer && answer(context) != 0) return 1;
  }
}

// No thread may still be waiting on the signal or about to raise it.
void freeSignal(SysSignal* signal) {
  delete signal;
}

}  // namespace

void posixSetDrives(const std::vector<std::string>& paths) {
  gDrives = paths;
  // An empty list counts as given too: there are then no drives, and the system's are not looked
  // up.
  gDrivesGiven = true;
}

// The next drivePath call reads /sys/block again, so this also picks up drives attached since.
void posixUseSystemDrives() {
  gDrives.clear();
  gDrivesGiven = false;
  gSystemDrivesListed = false;
}

void posixSetConfigPath(const std::string& path) {
  gConfigPath = path;
}

void initSystem() {
  // Starting from an empty table drops entries that a test replaced. The drive list, the
  // configuration path and the last error are kept outside it and stay.
  sys = System{};
  sys.separator = '/';
  sys.lineEnd = "\n";
  sys.drivePath = drivePath;
  sys.openDrive = openReadOnly;
  sys.driveGeometry = driveGeometry;
  sys.driveSerial = driveSerial;
  sys.seekFile = seekFile;
  sys.readFile = readFile;
  sys.writeFile = writeFile;
  sys.closeHandle = closeHandle;
  sys.openForReading = openForReading;
  sys.fileSize = fileSize;
  sys.dataRange = dataRange;
  sys.createAlways = createAlways;
  sys.createNewTarget = createNewTarget;
  sys.reopenTarget = reopenTarget;
  sys.setFileEnd = setFileEnd;
  sys.setFileTimes = setFileTimes;
  sys.closeTarget = closeTarget;
  sys.deleteFile = deleteFile;
  sys.renameFile = renameFile;
  sys.openImage = openImage;
  sys.flushFile = flushFile;
  sys.replaceDurably = replaceDurably;
  sys.fileIdentity = fileIdentity;
  sys.findFile = findFile;
  sys.createFolder = createFolder;
  sys.freeSpace = freeSpace;
  sys.volumeFileSystem = volumeFileSystem;
  sys.clusterSize = clusterSize;
  sys.sectorSize = sectorSize;
  // PATH_MAX counts the terminating NUL. Both limits leave room for the two bytes that a
  // target's temporary name adds to its final name while it is written.
  sys.maxPathLength = PATH_MAX - 1 - 2;
  sys.maxNameLength = NAME_MAX - 2;
  // Linux limits names by bytes, so a Cyrillic letter in UTF-8 uses up two of them.
  sys.pathLimitsInBytes = true;
  sys.listFiles = listFiles;
  sys.allocPages = allocPages;
  sys.freePages = freePages;
  sys.executablePath = executablePath;
  sys.configPath = configPath;
  sys.languageFolder = languageFolder;
  sys.tempFolder = tempFolder;
  sys.localTime = localTime;
  sys.tickCount = tickCount;
  sys.localeIsRussian = localeIsRussian;
  sys.formatShortDate = formatShortDate;
  sys.formatTime24 = formatTime24;
  sys.localToUtc = localToUtc;
  sys.utcToLocal = utcToLocal;
  sys.wideToNarrow = wideToNarrow;
  sys.codePageToNarrow = codePageToNarrow;
  sys.fromTextFile = fromTextFile;
  sys.toTextFile = toTextFile;
  sys.compareTexts = compareTextsPosix;
  sys.startThread = startThread;
  sys.newSignal = newSignal;
  sys.raiseSignal = raiseSignal;
  sys.waitSignal = waitSignal;
  sys.freeSignal = freeSignal;
  sys.lastError = lastError;
  sys.setLastError = setLastError;
  // EIO is also what the kernel returns for a failed device read, so an imitated fault looks like
  // a real one to the caller.
  sys.readFaultError = EIO;
  sys.isNotReady = isNotReady;
  sys.errorText = errorText;
}
