/*
 * Empties and makes one named folder per call below a run's folder, which is registered once for
 * removal at normal process exit.
 */
#include "tests/support/test_folder.h"

#include <cstdlib>
#include <filesystem>

namespace {

void removeAtExit(const std::filesystem::path& base) {
  static std::filesystem::path* folder = nullptr;
  if (folder) return;
  // Never freed, so the path outlives static destruction until the handler has run.
  folder = new std::filesystem::path(base);
  std::atexit([] {
    std::error_code error;
    std::filesystem::remove_all(*folder, error);
  });
}

}  // namespace

std::string makeRunFolder(const std::string& runName, const std::string& name) {
  auto base = std::filesystem::temp_directory_path() / runName;
  removeAtExit(base);
  auto folder = base / name;
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  std::filesystem::create_directories(folder);
  return folder.string();
}
