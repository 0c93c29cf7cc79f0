// ravelin info: the drive taken, the recorder disk's geometry and what the scan found.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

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

// What the scan found, in the order both forms show it.
nlohmann::ordered_json infoOf(const char* path, const char* capacity) {
  const RecorderDisk& disk = recorderDisk;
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
  out["fat2Found"] = disk.fat2.loaded ? nlohmann::ordered_json(disk.fat2Found) : nullptr;
  out["rootNext"] = disk.rootNext;
  out["series"] = disk.series == SeriesRH200 ? "SeriesRH200" : "SeriesOther";
  out["dbLayout"] = dbLayout >= 0 ? nlohmann::ordered_json(dbLayout) : nullptr;
  out["recordings"] = recordingCount();
  out["parts"] = recordingTable.count;
  out["titles"] = titleTable.count;
  out["usedUnits"] = usedUnits;
  out["capacityLine"] = capacity;
  return out;
}

std::string plainValue(const nlohmann::ordered_json& value) {
  if (value.is_null()) return "none";
  if (value.is_string()) return value.get<std::string>();
  return value.dump();
}

// The text form: a field a line, its name in a column of 17; the drive's path in
// parentheses after the drive, and the capacity line as the window shows it.
void printText(const nlohmann::ordered_json& info) {
  for (auto field = info.begin(); field != info.end(); ++field) {
    const std::string& key = field.key();
    if (key == "drivePath") continue;
    if (key == "capacityLine") {
      printf("%s\n", plainValue(field.value()).c_str());
      continue;
    }
    std::string value = plainValue(field.value());
    if (key == "drive") value += " (" + plainValue(info["drivePath"]) + ")";
    printf("%-17s%s\n", key.c_str(), value.c_str());
  }
}

int run() {
  if (scanRecorderDisk() != 0) return 1;
  char capacity[512];
  capacityLine(capacity, sizeof capacity);
  char path[1024] = {};
  sys.drivePath(recorderDisk.drive, path, sizeof path);
  nlohmann::ordered_json info = infoOf(path, capacity);
  if (gJson) {
    printf("%s\n", info.dump(2).c_str());
  } else {
    printText(info);
  }
  return 0;
}

RegisterCommand gInfo({"info", "Find the recorder disk and show its geometry", setup, run});

}  // namespace
