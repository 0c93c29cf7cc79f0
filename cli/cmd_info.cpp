// ravelin info: the drive taken, the recorder disk's geometry and what the scan found.
#include <cstdio>
#include <nlohmann/json.hpp>

#include <CLI/CLI.hpp>

#include "catalogue/directory_scan.h"
#include "catalogue/recording_db.h"
#include "cli/command_registry.h"
#include "disk/recorder_disk.h"

namespace {

bool gJson = false;

// Number of recordings in the database: the highest recording number of its parts.
unsigned recordingCount() {
  // Parts of one recording carry the same number, so the highest one is taken, not the number of
  // entries: parts numbered 1, 1, 2 and 3 give 3. An empty table gives 0.
  unsigned count = 0;
  for (uint32_t i = 0; i < recordingTable.count; ++i) {
    if (recordingTable.entries[i].recordingNumber > count)
      count = recordingTable.entries[i].recordingNumber;
  }
  return count;
}

void setup(CLI::App& command) {
  command.add_flag("--json", gJson, "Print JSON");
}

int run() {
  // The disk record and the tables printed below are read as the scan leaves them, so it has to
  // come first.
  if (scanRecorderDisk() != 0) return 1;
  const RecorderDisk& disk = recorderDisk;
  const char* series = disk.series == SeriesRH200 ? "SeriesRH200" : "SeriesOther";
  char capacity[512];
  capacityLine(capacity, sizeof capacity);
  bool fat2Loaded = disk.fat2.loaded;
  // Starts as zeros, so the path is an empty string if the call below writes nothing.
  char path[1024] = {};
  sys.drivePath(disk.drive, path, sizeof path);
  if (gJson) {
    // The ordered type keeps the keys in the order they are set here; the plain json type would
    // sort them by name.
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
    // Without a loaded FAT2 the value is null, not a number. The explicit json value gives both
    // arms of the conditional a common type, which a number and nullptr lack.
    out["fat2Found"] = fat2Loaded ? nlohmann::ordered_json(disk.fat2Found) : nullptr;
    out["rootNext"] = disk.rootNext;
    out["series"] = series;
    // Zero counts as a layout; only a negative value becomes null.
    out["dbLayout"] = dbLayout >= 0 ? nlohmann::ordered_json(dbLayout) : nullptr;
    out["recordings"] = recordingCount();
    out["parts"] = recordingTable.count;
    out["titles"] = titleTable.count;
    out["usedUnits"] = usedUnits;
    out["capacityLine"] = capacity;
    printf("%s\n", out.dump(2).c_str());
    return 0;
  }
  // The same figures as in the JSON, with the word none in place of null and the drive's path in
  // brackets after its number.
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
  printf("series           %s\n", series);
  if (dbLayout >= 0) {
    printf("dbLayout         %d\n", dbLayout);
  } else {
    printf("dbLayout         none\n");
  }
  printf("recordings       %u\n", recordingCount());
  printf("parts            %u\n", recordingTable.count);
  printf("titles           %u\n", titleTable.count);
  printf("usedUnits        %u\n", usedUnits);
  printf("%s\n", capacity);
  return 0;
}

RegisterCommand gInfo({"info", "Find the recorder disk and show its geometry", setup, run});

}  // namespace
