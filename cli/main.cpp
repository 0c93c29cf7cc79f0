// The ravelin command: the Linux front end. It parses the options, installs the
// console views and calls the engine.
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "cli/console_views.h"
#include "platform/system.h"
#include "platform/system_posix.h"
#include "settings/config_file.h"

int main(int argc, char** argv) {
  setlocale(LC_ALL, "");
  initSystem();

  CLI::App app{"Ravelin: copies recordings off the hard disk of an LG video recorder."};
  app.require_subcommand(1);
  std::vector<std::string> disks;
  std::string config;
  std::vector<std::string> sets;
  bool yes = false;
  bool no = false;
  app.add_option("--disk", disks, "A block device or image file to use as a drive (repeatable)");
  app.add_option("--config", config, "The configuration file to use");
  app.add_option("--set", sets, "FIELD=VALUE: one option for this run only (repeatable)");
  auto* yesFlag = app.add_flag("--yes", yes, "Answer Yes to every question");
  app.add_flag("--no", no, "Answer No to every question")->excludes(yesFlag);

  bool infoJson = false;
  auto* info = app.add_subcommand("info", "Find the recorder disk and show its geometry");
  info->add_flag("--json", infoJson, "Print JSON");

  std::string language;
  auto* messages = app.add_subcommand("messages", "Print the message catalogue as a language file");
  messages->add_option("--lang", language, "ru or en (default: the current language)")
      ->check(CLI::IsMember({"ru", "en"}));

  std::vector<std::string> assignments;
  auto* options = app.add_subcommand("options", "Show the options; FIELD=VALUE saves them");
  options->add_option("assignments", assignments, "FIELD=VALUE");

  std::string traceOut;
  auto* trace = app.add_subcommand("trace", "Record the service trace of a scan into a file");
  trace->add_option("--out", traceOut, "The file to write (default: the dated name here)");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    int code = app.exit(error);
    return code == 0 ? 0 : 2;
  }

  if (!disks.empty()) posixSetDrives(disks);
  if (!config.empty()) posixSetConfigPath(config);
  installConsoleViews(yes ? AnswerAllYes : no ? AnswerAllNo : AskAtTerminal);
  installInterruptHandler();
  loadSettings();
  for (const std::string& set : sets) {
    if (!assignSetting(set)) return 2;
  }

  if (*info) return runInfo(infoJson);
  if (*messages) return runMessages(language);
  if (*options) return runOptions(assignments);
  if (*trace) return runTrace(traceOut);
  return 2;
}
