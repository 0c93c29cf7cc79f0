/*
 * Carries out the info, messages, options and trace operations, printing results to stdout and
 * returning an exit status. The disk operations go through loadDisk, which fills the shared
 * recorderDisk and notes whether the second FAT was loaded, so it has to succeed before any disk
 * field is printed. Options work on the settings in memory and reach the configuration file only
 * when every assignment was accepted. The trace operation attaches a list first, then loads the
 * disk and saves what was gathered.
 */
#include "cli/commands.h"

#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "disk/fat.h"
#include "disk/recorder_disk.h"
#include "disk/trace.h"
#include "disk/trace_list.h"
#include "settings/config_file.h"
#include "settings/messages.h"
#include "settings/settings.h"

namespace {

// Set by loadDisk and read by runInfo, which shows the fat2Found value only when this is true.
bool gFat2Loaded = false;

}  // namespace

int loadDisk() {
  if (findRecorderDisk() != 0) return -1;
  if (loadFat1() != 0) return -1;
  // A second FAT that cannot be loaded is not a failure: the flag records it and the result is
  // still 0. The first FAT is required.
  gFat2Loaded = loadFat2() == 0;
  return 0;
}

int runInfo(bool json) {
  if (loadDisk() != 0) return 1;
  const RecorderDisk& disk = recorderDisk;
  char path[1024] = {};
  sys.drivePath(disk.drive, path, sizeof path);
  if (json) {
    // The ordered variant keeps the keys in the order they are added, which matches the text
    // output below.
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
    // JSON null stands for a FAT 2 that was not loaded, so a reader can tell it from a number; the
    // text form prints "none".
    out["fat2Found"] = gFat2Loaded ? nlohmann::ordered_json(disk.fat2Found) : nullptr;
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
  if (gFat2Loaded) {
    printf("fat2Found        %u\n", disk.fat2Found);
  } else {
    printf("fat2Found        none\n");
  }
  printf("rootNext         %u\n", disk.rootNext);
  return 0;
}

int runMessages(const std::string& language) {
  // With another language text, or an empty one, neither line matches and the catalogue already
  // selected is listed.
  if (language == "ru") selectCatalogue(CatalogueRussian);
  if (language == "en") selectCatalogue(CatalogueEnglish);
  for (int i = 0; i < MessageCount; ++i)
    printf("%d \"%s\"\n", i, messageText(i));
  return 0;
}

bool assignSetting(const std::string& assignment) {
  // Only the first equals sign splits the text: "a=b=c" gives the name "a" and the value "b=c",
  // which then fails as a number.
  size_t equals = assignment.find('=');
  if (equals == std::string::npos) {
    fprintf(stderr, "ravelin: expected FIELD=VALUE, got '%s'\n", assignment.c_str());
    return false;
  }
  std::string name = assignment.substr(0, equals);
  std::string value = assignment.substr(equals + 1);
  const SettingField* field = findSettingField(name.c_str());
  if (!field) {
    fprintf(stderr, "ravelin: no option named '%s'\n", name.c_str());
    return false;
  }
  char* end = nullptr;
  long number = strtol(value.c_str(), &end, 10);
  // The whole value must be a decimal number: *end is nonzero after "12x", and the empty text is
  // caught separately. A number too large for long comes back as LONG_MAX and fails the upper
  // limit.
  if (value.empty() || *end != 0 || number < 0 || number > field->maxValue) {
    fprintf(stderr, "ravelin: %s takes a value from 0 to %d\n", field->name, field->maxValue);
    return false;
  }
  settingValue(*field) = static_cast<uint8_t>(number);
  return true;
}

int runOptions(const std::vector<std::string>& assignments) {
  if (!assignments.empty()) {
    for (const std::string& assignment : assignments) {
      // Stops at the first bad assignment, before the file is written; earlier ones have changed
      // the settings in memory only.
      if (!assignSetting(assignment)) return 2;
    }
    if (writeConfigFile() != 0) return 1;
  }
  int count = 0;
  const SettingField* fields = settingFields(&count);
  for (int i = 0; i < count; ++i)
    printf("%s=%d\n", fields[i].name, settingValue(fields[i]));
  if (settings.language == 2) printf("languageFile=%s\n", languageFile);
  return 0;
}

int runTrace(const std::string& out) {
  clearTraceList();
  setTraceView(traceListView());
  // The result is kept for the end, so the trace of a failed load is saved too.
  int result = loadDisk();
  traceLine("End of dump");
  std::string path = out;
  if (path.empty()) {
    char base[128];
    traceFileBaseName(base, sizeof base);
    path = std::string(base) + ".txt";
  }
  if (saveTraceFileAs(path.c_str()) != 0) return 1;
  setTraceView(nullptr);
  return result == 0 ? 0 : 1;
}
