#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/system_posix.h"
#include "tests/support/drives.h"

namespace {

std::string driveFolder() {
  static std::string folder = makeTestFolder("drives");
  return folder;
}

// The run's folder goes when the run ends: a run's disk images fill gigabytes even as
// sparse files, and every run makes a folder of its own.
void removeAtExit(const std::filesystem::path& base) {
  static std::filesystem::path* folder = nullptr;
  if (folder) return;
  folder = new std::filesystem::path(base);
  std::atexit([] {
    std::error_code error;
    std::filesystem::remove_all(*folder, error);
  });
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
  auto base = std::filesystem::temp_directory_path() / ("ravelin-test-" + std::to_string(getpid()));
  removeAtExit(base);
  auto folder = base / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder.string();
}
