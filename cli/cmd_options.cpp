// ravelin options: every option with its value; assignments are saved.
#include <cstdio>

#include <CLI/CLI.hpp>

#include "cli/command_registry.h"
#include "settings/config_file.h"
#include "settings/settings.h"

namespace {

std::vector<std::string> gAssignments;

void setup(CLI::App& command) {
  command.add_option("assignments", gAssignments, "FIELD=VALUE to save");
}

int run() {
  if (!gAssignments.empty()) {
    for (const std::string& assignment : gAssignments) {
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

RegisterCommand gOptions({"options", "Show the options; FIELD=VALUE saves them", setup, run});

}  // namespace
