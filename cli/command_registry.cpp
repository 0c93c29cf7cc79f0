/*
 * Holds the list that subcommands add themselves to before main runs, and turns a FIELD=VALUE text
 * into a change of one setting in memory.
 */
#include "cli/command_registry.h"

#include <cstdio>
#include <cstdlib>

#include "catalogue/directory_scan.h"
#include "settings/settings.h"

std::vector<CliCommand>& cliCommands() {
  // Built on first use, so global constructors in other files can register whatever order they run
  // in.
  static std::vector<CliCommand> commands;
  return commands;
}

int scanRecorderDisk() {
  return scanDisk();
}

bool assignSetting(const std::string& assignment) {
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
  // The empty value needs its own test because strtol leaves end on the terminator there; "12x"
  // stops at the x and is refused.
  if (value.empty() || *end != 0 || number < 0 || number > field->maxValue) {
    fprintf(stderr, "ravelin: %s takes a value from 0 to %d\n", field->name, field->maxValue);
    return false;
  }
  settingValue(*field) = static_cast<uint8_t>(number);
  return true;
}
