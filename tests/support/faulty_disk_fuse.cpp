// faulty_disk: serves an image file through FUSE as MOUNTPOINT/disk.img, read-only,
// with reads that fail with EIO wherever they touch one of the given byte ranges, as a
// disk with bad sectors answers through the kernel, and reads that take MS milliseconds
// wherever they touch a slow range. With --log every read is written to FILE as a line
// "OFFSET SIZE" in the order the reads came. With --present-while FILE, disk.img is
// there only while FILE exists, as a disk that is plugged in and out (the test that
// needs the disk makes FILE, and no other test finds it). For the end-to-end tests of
// rescue copies and images (Linux only) and the Windows program's stalled reads.
//   faulty_disk IMAGE MOUNTPOINT [--eio FIRST-LAST]... [--slow FIRST-LAST:MS]...
//               [--log FILE] [--present-while FILE] [FUSE OPTION]...
// It stays in the background once the mount is in place; fusermount3 -u MOUNTPOINT
// ends it. Reads bypass the page cache (direct I/O), so every read reaches it with the
// offset and size the reader asked for.
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char DiskPath[] = "/disk.img";

struct Range {
  uint64_t first;
  uint64_t last;  // inclusive
};

struct SlowRange {
  Range range;
  unsigned milliseconds;
};

int gImage = -1;
uint64_t gSize = 0;
std::vector<Range> gFailing;
std::vector<SlowRange> gSlow;
FILE* gLog = nullptr;
const char* gPresentWhile = nullptr;

bool diskPresent() {
  return !gPresentWhile || access(gPresentWhile, F_OK) == 0;
}

int getattr(const char* path, struct stat* st, fuse_file_info*) {
  memset(st, 0, sizeof *st);
  if (strcmp(path, "/") == 0) {
    st->st_mode = S_IFDIR | 0555;
    st->st_nlink = 2;
    return 0;
  }
  if (strcmp(path, DiskPath) != 0 || !diskPresent()) return -ENOENT;
  st->st_mode = S_IFREG | 0444;
  st->st_nlink = 1;
  st->st_size = static_cast<off_t>(gSize);
  return 0;
}

int readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
            fuse_readdir_flags) {
  if (strcmp(path, "/") != 0) return -ENOENT;
  fill(buffer, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  fill(buffer, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  if (diskPresent()) fill(buffer, DiskPath + 1, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  return 0;
}

int open(const char* path, fuse_file_info* info) {
  if (strcmp(path, DiskPath) != 0 || !diskPresent()) return -ENOENT;
  if ((info->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
  info->direct_io = 1;
  return 0;
}

int read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info*) {
  if (size == 0) return 0;
  auto first = static_cast<uint64_t>(offset);
  uint64_t last = first + size - 1;
  if (gLog) {
    fprintf(gLog, "%" PRIu64 " %zu\n", first, size);
    fflush(gLog);
  }
  for (const SlowRange& slow : gSlow) {
    if (first <= slow.range.last && slow.range.first <= last) usleep(slow.milliseconds * 1000);
  }
  for (const Range& range : gFailing) {
    if (first <= range.last && range.first <= last) return -EIO;
  }
  ssize_t got = pread(gImage, buffer, size, offset);
  return got < 0 ? -errno : static_cast<int>(got);
}

bool parseRange(const char* text, Range* range) {
  char end = 0;
  return sscanf(text, "%" SCNu64 "-%" SCNu64 "%c", &range->first, &range->last, &end) == 2 &&
         range->first <= range->last;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr,
            "usage: faulty_disk IMAGE MOUNTPOINT [--eio FIRST-LAST]... [--slow FIRST-LAST:MS]... "
            "[--log FILE] [--present-while FILE] [FUSE OPTION]...\n");
    return 2;
  }
  gImage = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (gImage < 0 || fstat(gImage, &st) != 0) {
    perror(argv[1]);
    return 1;
  }
  gSize = static_cast<uint64_t>(st.st_size);
  std::vector<char*> fuseArguments = {argv[0], argv[2]};
  std::string options = "-oro,default_permissions,fsname=faulty_disk";
  fuseArguments.push_back(options.data());
  for (int i = 3; i < argc; ++i) {
    if (strcmp(argv[i], "--eio") == 0 && i + 1 < argc) {
      Range range;
      if (!parseRange(argv[++i], &range)) {
        fprintf(stderr, "faulty_disk: not a range FIRST-LAST: %s\n", argv[i]);
        return 2;
      }
      gFailing.push_back(range);
    } else if (strcmp(argv[i], "--slow") == 0 && i + 1 < argc) {
      SlowRange slow;
      char end = 0;
      if (sscanf(argv[++i], "%" SCNu64 "-%" SCNu64 ":%u%c", &slow.range.first, &slow.range.last,
                 &slow.milliseconds, &end) != 3) {
        fprintf(stderr, "faulty_disk: not a range FIRST-LAST:MS: %s\n", argv[i]);
        return 2;
      }
      gSlow.push_back(slow);
    } else if (strcmp(argv[i], "--log") == 0 && i + 1 < argc) {
      gLog = fopen(argv[++i], "w");
      if (!gLog) {
        perror(argv[i]);
        return 1;
      }
    } else if (strcmp(argv[i], "--present-while") == 0 && i + 1 < argc) {
      gPresentWhile = argv[++i];
    } else {
      fuseArguments.push_back(argv[i]);
    }
  }
  // The kernel asks again at every lookup, so that the disk comes and goes at once.
  std::string noCache = "-oentry_timeout=0,negative_timeout=0,attr_timeout=0";
  if (gPresentWhile) fuseArguments.push_back(noCache.data());
  fuse_operations operations = {};
  operations.getattr = getattr;
  operations.readdir = readdir;
  operations.open = open;
  operations.read = read;
  return fuse_main(static_cast<int>(fuseArguments.size()), fuseArguments.data(), &operations,
                   nullptr);
}
