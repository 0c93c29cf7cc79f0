/*
 * Hands image files, named by drive number in one folder, to the system table as its drives.
 */
#include <unistd.h>

#include <vector>

#include "platform/system_posix.h"
#include "tests/support/drives.h"
#include "tests/support/test_folder.h"

namespace {

std::string driveFolder() {
  // Static, so that the folder is made once per process; making it anew would empty it of images
  // already saved.
  static std::string folder = makeTestFolder("drives");
  return folder;
}

}  // namespace

std::string testDrivePath(int index) {
  return driveFolder() + "/drive" + std::to_string(index) + ".img";
}

void attachTestDrives(int count) {
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i)
    paths.push_back(testDrivePath(i));
  posixSetDrives(paths);
}

std::string makeTestFolder(const std::string& name) {
  return makeRunFolder("ravelin-test-" + std::to_string(getpid()), name);
}
