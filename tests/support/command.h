// Runs a built program (ravelin, mkimage) and collects its exit status and output.
#pragma once

#include <string>

struct CommandResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the shell command line with LC_ALL=C, stdin from /dev/null.
CommandResult runCommand(const std::string& commandLine);

std::string readTextFile(const std::string& path);
