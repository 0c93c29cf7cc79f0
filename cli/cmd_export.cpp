// ravelin export: the catalogue text of the recorder disk.
#include <cstring>
#include <sstream>

#include <CLI/CLI.hpp>

#include "app/catalogue_export.h"
#include "cli/command_registry.h"
#include "settings/config_file.h"
#include "settings/settings.h"

namespace {

std::string gFile;
std::string gFolders;
// Marks that --folders was on the command line; without it the saved choice of folders is neither
// changed nor written again.
bool gFoldersGiven = false;

void setup(CLI::App& command) {
  command.add_option("file", gFile, "The file to write (default: hdd_lg.YYYY_MM_DD.txt here)");
  command
      .add_option("--folders", gFolders,
                  "Comma-separated top folders to write (JUKEBOX,MEDIA,PHOTO,VIDEO); saved")
      ->each([](const std::string&) { gFoldersGiven = true; });
}

// Sets the four export fields from the list and saves them. false on a bad name.
bool chooseFolders() {
  struct {
    const char* name;
    uint8_t* skip;
  } const folders[] = {{"JUKEBOX", &settings.exportSkipJukebox},
                       {"MEDIA", &settings.exportSkipMedia},
                       {"PHOTO", &settings.exportSkipPhoto},
                       {"VIDEO", &settings.exportSkipVideo}};
  // Every folder starts as skipped and a name in the list clears its own field, so the list
  // replaces the earlier choice: MEDIA,VIDEO leaves JUKEBOX and PHOTO at 1.
  for (const auto& folder : folders)
    *folder.skip = 1;
  std::stringstream list(gFolders);
  std::string name;
  while (std::getline(list, name, ',')) {
    // An empty piece, as between the commas of MEDIA,,VIDEO, is passed over; other names must
    // match exactly, capitals included.
    if (name.empty()) continue;
    bool known = false;
    for (const auto& folder : folders) {
      if (name == folder.name) {
        *folder.skip = 0;
        known = true;
      }
    }
    if (!known) {
      fprintf(stderr, "ravelin: no top folder named '%s' (JUKEBOX, MEDIA, PHOTO, VIDEO)\n",
              name.c_str());
      // The fields are already changed in memory here, but run() ends before the configuration
      // file is written.
      return false;
    }
  }
  return true;
}

int run() {
  if (gFoldersGiven) {
    if (!chooseFolders()) return 2;
    // Saved before the scan, so the choice is kept even when the scan fails.
    if (writeConfigFile() != 0) return 1;
  }
  if (scanRecorderDisk() != 0) return 1;
  std::string path = gFile;
  if (path.empty()) {
    char name[64];
    proposedCatalogueName(name, sizeof name);
    path = name;
  }
  return writeCatalogueTo(path.c_str()) == 0 ? 0 : 1;
}

RegisterCommand gExport({"export", "Write the catalogue of the recorder disk to a text file", setup,
                         run});

}  // namespace
