// ravelin info: the drive taken and the recorder disk's geometry.
#include <cstdio>
#include <nlohmann/json.hpp>

#include <CLI/CLI.hpp>

#include "cli/command_registry.h"
#include "disk/recorder_disk.h"

namespace {

bool gJson = false;

void setup(CLI::App& command) {
  command.add_flag("--json", gJson, "Print JSON");
}

int run() {
  if (scanRecorderDisk() != 0) return 1;
  const RecorderDisk& disk = recorderDisk;
  bool fat2Loaded = disk.fat2.bytes != nullptr;
  char path[1024] = {};
  sys.drivePath(disk.drive, path, sizeof path);
  if (gJson) {
    nlohmann::ordered_json out;
    out["drive"] = disk.drive;
    out["drivePath"] = path;
    out["fat1Start"] = disk.fat1Start;
    out["fat1Sectors"] = disk.fat1Sectors;
    out["fs1DataStart"] = disk.fs1DataStart;
    out["fs1ClusterCount"] = disk.fs1ClusterCount;
    out["fat2Start"] = disk.fat2Start;
    out["fat2Sectors"] = disk.fat2Sectors;
    out["fs2DataStart"] = disk.fs2DataStart;
    out["fs2ClusterCount"] = disk.fs2ClusterCount;
    out["fat2Found"] = fat2Loaded ? nlohmann::ordered_json(disk.fat2Found) : nullptr;
    out["rootNext"] = disk.rootNext;
    printf("%s\n", out.dump(2).c_str());
    return 0;
  }
  printf("drive            %d (%s)\n", disk.drive, path);
  printf("fat1Start        %u\n", disk.fat1Start);
  printf("fat1Sectors      %u\n", disk.fat1Sectors);
  printf("fs1DataStart     %u\n", disk.fs1DataStart);
  printf("fs1ClusterCount  %u\n", disk.fs1ClusterCount);
  printf("fat2Start        %u\n", disk.fat2Start);
  printf("fat2Sectors      %u\n", disk.fat2Sectors);
  printf("fs2DataStart     %u\n", disk.fs2DataStart);
  printf("fs2ClusterCount  %u\n", disk.fs2ClusterCount);
  if (fat2Loaded) {
    printf("fat2Found        %u\n", disk.fat2Found);
  } else {
    printf("fat2Found        none\n");
  }
  printf("rootNext         %u\n", disk.rootNext);
  return 0;
}

RegisterCommand gInfo({"info", "Find the recorder disk and show its geometry", setup, run});

}  // namespace
