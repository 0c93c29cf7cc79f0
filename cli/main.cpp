// The ravelin command: the Linux front end. It parses the options, installs the
// console views and runs the chosen subcommand.
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/command_registry.h"
#include "cli/console_views.h"
#include "cli/run_language.h"
#include "disk/mapped_drive.h"
#include "platform/system.h"
#include "platform/system_posix.h"
#include "settings/config_file.h"

int main(int argc, char** argv) {
  setlocale(LC_ALL, "");
  initSystem();

  CLI::App app{"Ravelin: copies recordings off the hard disk of an LG video recorder.", "ravelin"};
  // Exactly one subcommand is demanded, so a command line without one fails in parse.
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("ravelin ") + RAVELIN_VERSION);
  std::vector<std::string> disks;
  std::string config;
  std::vector<std::string> sets;
  std::string language;
  std::string map;
  std::string through;
  bool yes = false;
  bool no = false;
  app.add_option("--disk", disks, "A block device or image file to use as a drive (repeatable)");
  app.add_option("--map", map,
                 "The ddrescue map of the image given with --disk (default: IMAGE.map, or the "
                 "image's name with .map or .log in place of its extension, when one is there)");
  app.add_option("--through", through,
                 "Work through the image IMAGE of the disk: sectors it holds are read from it, "
                 "the others from the disk and added to it and to IMAGE.map (both made when "
                 "missing)");
  app.add_option("--config", config, "The configuration file to use");
  app.add_option("--set", sets, "FIELD=VALUE: one option for this run only (repeatable)");
  app.add_option("--lang", language,
                 "ru, en, or a language file (name or path): the language for this run only");
  auto* yesFlag = app.add_flag("--yes", yes, "Answer Yes to every question");
  app.add_flag("--no", no, "Answer No to every question")->excludes(yesFlag);

  // The registering objects sit in separate files, and C++ leaves the order of their construction
  // open between files. Sorting by name gives the help a fixed order.
  std::vector<CliCommand> commands = cliCommands();
  std::sort(commands.begin(), commands.end(),
            [](const CliCommand& a, const CliCommand& b) { return std::string(a.name) < b.name; });
  // subcommands[i] belongs to commands[i]; the run loop depends on this, so neither list may be
  // reordered from here on.
  std::vector<CLI::App*> subcommands;
  for (const CliCommand& command : commands) {
    CLI::App* sub = app.add_subcommand(command.name, command.description);
    command.setup(*sub);
    subcommands.push_back(sub);
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // --help and --version arrive here as exceptions too; exit prints their text and gives 0.
    // Every other parse error becomes 2, whatever number CLI11 has for it.
    int code = app.exit(error);
    return code == 0 ? 0 : 2;
  }

  if (!map.empty() && disks.size() != 1) {
    fprintf(stderr, "ravelin: --map is the map of the one image given with --disk\n");
    return 2;
  }
  if (!disks.empty()) posixSetDrives(disks);
  setDriveMapPath(map);
  setThroughImagePath(through);
  // Starts at argv[1], so the text begins with the plain command name whatever path the program
  // was started by.
  std::string commandLine = "ravelin";
  for (int i = 1; i < argc; ++i)
    commandLine += std::string(" ") + argv[i];
  setMapCommandLine(commandLine);
  if (!config.empty()) posixSetConfigPath(config);
  // Installed before the settings are loaded, so that a box shown while loading already goes to
  // the console.
  installConsoleViews(yes ? AnswerAllYes : no ? AnswerAllNo : AskAtTerminal);
  installInterruptHandler();
  loadSettings();
  // Comes after loadSettings so that these values override the loaded ones. When a field is given
  // twice, the assignments run in command-line order; the first bad one ends the program before
  // any command runs.
  for (const std::string& set : sets) {
    if (!assignSetting(set)) return 2;
  }
  if (!language.empty() && !useRunLanguage(language)) return 1;

  for (size_t i = 0; i < commands.size(); ++i) {
    if (!subcommands[i]->parsed()) continue;
    // finishThrough runs even after a failed command, and its own failure replaces the command's
    // status: a 3 for damaged copies becomes 1.
    int status = commands[i].run();
    // The image worked through keeps what the command read.
    if (finishThrough() != 0) return 1;
    return status;
  }
  // Not reached after a successful parse, which has made sure of one subcommand.
  return 2;
}
