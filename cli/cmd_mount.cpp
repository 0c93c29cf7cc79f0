// ravelin mount MOUNTPOINT: the recorder disk as a read-only file system (FUSE 3),
// its tree as a copy of the whole disk writes it; with --join every title folder is
// one file, with --recovered the folder RECOVERED holds what recover --to writes, from
// the saved search of the disk as recover uses it (--rescan: a new search). Once
// mounted the command goes on as a daemon, or stays in the foreground with -f;
// fusermount3 -u MOUNTPOINT ends it (and Ctrl-C in the foreground).
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include <CLI/CLI.hpp>

#include "cli/command_registry.h"
#include "cli/console_recovery.h"
#include "cli/mount_operations.h"
#include "copy/target_tree.h"
#include "disk/disk_reader.h"
#include "recover/recovery.h"

namespace {

std::string gMountPoint;
bool gForeground = false;
bool gJoin = false;
bool gRecovered = false;
bool gRescan = false;

void setup(CLI::App& command) {
  command.add_option("mountpoint", gMountPoint, "The folder to mount the disk on")->required();
  command.add_flag("-f,--foreground", gForeground,
                   "Stay in the foreground until unmounted (default: go on as a daemon)");
  command.add_flag("--join", gJoin,
                   "Show every title folder as one file: its parts one after the other, "
                   "named as the title with .vro");
  command.add_flag("--recovered", gRecovered,
                   "Add the folder RECOVERED: the deleted and lost recordings as ravelin "
                   "recover --to writes them");
  command.add_flag("--rescan", gRescan,
                   "With --recovered: search the disk again instead of using the saved search "
                   "of this disk");
}

// The mount point as an absolute path (the daemon leaves the working folder), or
// empty after a message.
std::string absoluteFolder(const std::string& path) {
  char resolved[PATH_MAX];
  struct stat st;
  if (!realpath(path.c_str(), resolved) || stat(resolved, &st) != 0) {
    fprintf(stderr, "ravelin: cannot mount on %s: %s\n", path.c_str(), strerror(errno));
    return std::string();
  }
  if (!S_ISDIR(st.st_mode)) {
    fprintf(stderr, "ravelin: cannot mount on %s: %s\n", path.c_str(), strerror(ENOTDIR));
    return std::string();
  }
  return resolved;
}

// Serves the tree on the mount point until it is unmounted. 0, or -1 after libfuse's
// message.
int serve(const std::string& mountPoint) {
  char program[] = "ravelin";
  char option[] = "-o";
  char options[] = "ro,default_permissions,fsname=ravelin,subtype=ravelin";
  char* argv[] = {program, option, options, nullptr};
  fuse_args args = FUSE_ARGS_INIT(3, argv);
  fuse* mount = fuse_new(&args, &mountOperations(), sizeof(fuse_operations), nullptr);
  // The options are parsed into the mount; what the parser made of them is freed.
  fuse_opt_free_args(&args);
  if (!mount) return -1;
  if (fuse_mount(mount, mountPoint.c_str()) != 0) {
    fuse_destroy(mount);
    return -1;
  }
  int result = -1;
  if (fuse_daemonize(gForeground ? 1 : 0) == 0) {
    // The daemon is a copy of the process without the reader's thread.
    if (!gForeground) readerAfterFork();
    fuse_session* session = fuse_get_session(mount);
    // Ctrl-C, a hang-up or a termination ends the loop and unmounts.
    signal(SIGINT, SIG_DFL);
    if (fuse_set_signal_handlers(session) == 0) {
      // One request at a time: the engine's device and tables are shared.
      result = fuse_loop(mount) < 0 ? -1 : 0;
      fuse_remove_signal_handlers(session);
    }
  }
  fuse_unmount(mount);
  fuse_destroy(mount);
  return result;
}

int run() {
  std::string mountPoint = absoluteFolder(gMountPoint);
  if (mountPoint.empty()) return 1;
  if (scanRecorderDisk() != 0) return 1;
  TargetTree tree;
  if (buildTargetTree(gJoin, &tree) != 0) return 1;
  RecoveryList recovered;
  if (gRecovered) {
    runConsoleRecovery("Searching the free clusters for recordings", gRescan, &recovered, nullptr);
    if (recovered.end == SearchAborted) {
      fprintf(stderr, "ravelin: the search was stopped\n");
      return 1;
    }
    warnUnreadParts(recovered);
    std::vector<size_t> all(recovered.items.size());
    for (size_t i = 0; i < all.size(); ++i)
      all[i] = i;
    if (addListedFolder(&tree, "RECOVERED", recoveredFiles(recovered, all)) < 0) return 1;
  }
  setMountedDisk({&tree, time(nullptr)});
  return serve(mountPoint) == 0 ? 0 : 1;
}

RegisterCommand gMount({"mount", "Mount the recorder disk read-only on MOUNTPOINT (FUSE)", setup,
                        run});

}  // namespace
