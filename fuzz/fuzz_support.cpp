/*
 * Keeps one fuzz input from influencing the next within the same process. A target calls
 * resetFuzzRun first, since that sets up the system table anew, and only then puts fuzzTickCount
 * or allDataRange into it. The scratch folder is one path per process, emptied for each input.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/engine_reset.h"
#include "app/progress_dialogs.h"
#include "base/boxes.h"
#include "base/messages.h"
#include "base/trace.h"
#include "catalogue/directory_scan.h"
#include "catalogue/node_store.h"
#include "catalogue/recording_db.h"
#include "catalogue/selection.h"
#include "catalogue/tree_control.h"
#include "copy/copy_commands.h"
#include "copy/existing_files.h"
#include "copy/target_checks.h"
#include "disk/fat.h"
#include "disk/recorder_disk.h"
#include "platform/system.h"
#include "settings/languages.h"
#include "settings/settings.h"

void resetFuzzRun() {
  // Must precede a target's own hooks: the disk target saves sys.openDrive before replacing it,
  // and a leftover hook saved that way would call itself.
  initSystem();
  setBoxesView(nullptr);
  setTraceView(nullptr);
  setTreeControl(nullptr);
  setPleaseWaitView(nullptr);
  // The progress dialogs count every step as in the program; nothing is drawn.
  setProgressView(nullptr);
  tree().deleteItem(NoItem);
  resetEngine();
  memset(&settings, 0, sizeof settings);
  settings.language = 1;
  languageFile[0] = 0;
  selectCatalogue(CatalogueEnglish);
}

namespace {

uint32_t gTicks = 0;

uint32_t fuzzTickCount() {
  // The first call after useFuzzClock gives 1, the second 2.
  return ++gTicks;
}

}  // namespace

void useFuzzClock() {
  gTicks = 0;
  sys.tickCount = fuzzTickCount;
}

int allDataRange(OsHandle, uint64_t offset, uint64_t* start, uint64_t* end) {
  *start = offset;
  *end = UINT64_MAX;
  return 0;
}

namespace {

// The folder's path lives to the very end, for the removal at exit.
const std::string& folderPath() {
  // Never deleted: fuzzFolder registers removeFolder before this string is first made, so a plain
  // static would be destroyed before the handler reads it.
  static const std::string* path = new std::string(
      (std::filesystem::temp_directory_path() / ("ravelin-fuzz-" + std::to_string(getpid())))
          .string());
  return *path;
}

void removeFolder() {
  std::error_code error;
  std::filesystem::remove_all(folderPath(), error);
}

}  // namespace

std::string fuzzFolder() {
  // The static's initializer runs once, so repeated calls register a single handler.
  static const bool removedAtExit = atexit(removeFolder) == 0;
  (void)removedAtExit;
  std::error_code error;
  std::filesystem::remove_all(folderPath(), error);
  std::filesystem::create_directories(folderPath(), error);
  return folderPath();
}

int writeBytes(const std::string& path, const uint8_t* bytes, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  // Closing flushes the buffer, so a write that fails only then still shows in the test below.
  out.close();
  return out ? 0 : -1;
}

void writeSeedsIfAsked(const char* name, const std::vector<std::vector<uint8_t>>& seeds) {
  const char* folder = getenv("RAVELIN_FUZZ_SEEDS");
  // Unset or empty means a normal fuzzing run goes on.
  if (!folder || !*folder) return;
  std::filesystem::create_directories(folder);
  for (size_t i = 0; i < seeds.size(); ++i) {
    std::string path = std::string(folder) + "/" + name + "-" + std::to_string(i);
    if (writeBytes(path, seeds[i].data(), seeds[i].size()) != 0) {
      fprintf(stderr, "cannot write %s\n", path.c_str());
      exit(1);
    }
  }
  exit(0);
}
