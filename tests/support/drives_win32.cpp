#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/system.h"
#include "tests/support/drives.h"
#include "tests/support/test_folder.h"

namespace {

int gCount = 0;

// The folder the Wine prefix's physical drives link into, if the test run made one.
std::string linkedFolder() {
  const char* folder = getenv("RAVELIN_TEST_DRIVE_DIR");
  return folder && *folder ? std::string(folder) : std::string();
}

std::string plainFolder() {
  static std::string folder = makeTestFolder("drives");
  return folder;
}

// Without a prepared prefix the drives are read through their image paths.
int plainDrivePath(int index, char* out, size_t size) {
  if (index >= gCount) return -1;
  std::string path = testDrivePath(index);
  if (path.size() >= size) return -1;
  snprintf(out, size, "%s", path.c_str());
  return 0;
}

}  // namespace

std::string testDrivePath(int index) {
  std::string folder = linkedFolder();
  if (folder.empty()) folder = plainFolder();
  return folder + "\\drive" + std::to_string(index) + ".img";
}

void attachTestDrives(int count) {
  gCount = count;
  if (linkedFolder().empty()) {
    sys.drivePath = plainDrivePath;
    return;
  }
  // The prefix links physicaldrive0..7 to drive0.img..drive7.img; a drive is absent
  // when its image is.
  for (int i = count; i < 8; ++i) {
    std::error_code error;
    std::filesystem::remove(testDrivePath(i), error);
  }
}

std::string makeTestFolder(const std::string& name) {
  return makeRunFolder("ravelin-test-" + std::to_string(GetCurrentProcessId()), name);
}
