// The ravelin command's subcommands register themselves here, one file each; main
// builds the command line from the list.
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

struct CliCommand {
  const char* name;
  const char* description;
  // Adds the subcommand's own options.
  void (*setup)(CLI::App& command);
  // Runs it: 0 success, 1 the operation failed, 2 a usage error.
  int (*run)();
};

std::vector<CliCommand>& cliCommands();

struct RegisterCommand {
  explicit RegisterCommand(const CliCommand& command) { cliCommands().push_back(command); }
};

// Scans the recorder disk as the program does at start-up: discovery, the tables,
// MME.DB, the directories and the title folders. 0, or -1 after the scan's messages.
int scanRecorderDisk();

// Sets one option from "name=value"; false after a message on stderr.
bool assignSetting(const std::string& assignment);
