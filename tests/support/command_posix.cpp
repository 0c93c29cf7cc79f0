/*
 * Runs a command through the shell with its output sent to two files in a fresh folder, then reads
 * them back.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/command.h"
#include "tests/support/drives.h"

std::string readTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

CommandResult runCommand(const std::string& commandLine) {
  // Numbers the folders, so no call empties an earlier one's.
  static int serial = 0;
  std::string folder = makeTestFolder("command" + std::to_string(serial++));
  std::string out = folder + "/out";
  std::string err = folder + "/err";
  std::string line = "LC_ALL=C " + commandLine + " </dev/null >" + out + " 2>" + err;
  int status = system(line.c_str());
  CommandResult result;
  // A command ended by a signal has no exit status and gives -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = readTextFile(out);
  result.err = readTextFile(err);
  return result;
}
