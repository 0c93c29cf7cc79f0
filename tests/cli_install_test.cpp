// ravelin installed like a Linux tool: cmake --install into a prefix of the test's own
// gives a command that runs and a man page that man reads, with every command and
// every option in it; the Debian package holds both and names the libraries it needs.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/command.h"
#include "tests/support/drives.h"

namespace {

namespace fs = std::filesystem;

// The commands of ravelin --help, and the options and arguments each one's help names.
std::vector<std::string> commandNames(const std::string& ravelin) {
  // Runs the command's own help, so the tests compare the man page with the list the binary really
  // prints. The list is taken to run to the end of the output with one line for each command.
  CommandResult help = runCommand(ravelin + " --help");
  EXPECT_EQ(help.status, 0);
  std::vector<std::string> names;
  // Without the heading, find gives npos and substr throws, which fails the test instead of
  // returning an empty list.
  std::istringstream lines(help.out.substr(help.out.find("Subcommands:")));
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string name;
    // Just the first word is the name; a blank line yields no word and is skipped.
    if (words >> name) names.push_back(name);
  }
  return names;
}

std::set<std::string> optionsOf(const std::string& ravelin, const std::string& command) {
  CommandResult help = runCommand(ravelin + " " + command + " --help");
  EXPECT_EQ(help.status, 0) << command;
  std::set<std::string> options;
  // The second group leaves out the blank or comma before the option, so "-h,--help" gives both
  // "-h" and "--help", while a placeholder such as TEXT has no dash and is passed over.
  std::regex option("(^|[ ,])(--?[a-z][a-z-]*)");
  std::istringstream lines(help.out);
  std::string line;
  // Entries are indented by exactly two blanks; headings and more deeply indented lines are
  // skipped, so dashes in wrapped descriptions are not taken for options.
  while (std::getline(lines, line)) {
    // The first word of an entry: "  --to TEXT REQUIRED   The file...".
    if (line.rfind("  ", 0) != 0 || line[2] == ' ') continue;
    // The term ends at the next double blank: the entry below gives "--to TEXT REQUIRED". With no
    // double blank the count is huge and the rest of the line is taken.
    std::string term = line.substr(2, line.find("  ", 2) - 2);
    for (std::sregex_iterator it(term.begin(), term.end(), option), end; it != end; ++it)
      options.insert((*it)[2]);
  }
  return options;
}

TEST(CliInstallTest, InstallPutsTheCommandAndItsManPageUnderThePrefix) {
  std::string prefix = makeTestFolder("cli-install.prefix");
  CommandResult install =
      runCommand(std::string(CMAKE_COMMAND) + " --install " + BUILD_FOLDER + " --prefix " + prefix);
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  std::string ravelin = prefix + "/bin/ravelin";
  std::string page = prefix + "/share/man/man1/ravelin.1";
  ASSERT_TRUE(fs::exists(ravelin));
  ASSERT_TRUE(fs::exists(page));

  CommandResult help = runCommand(ravelin + " --help");
  ASSERT_EQ(help.status, 0) << help.err;
  // rfind from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(help.out.rfind("Ravelin: copies recordings", 0), 0u) << help.out;

  // The wide MANWIDTH keeps the searched phrases from being broken across lines, cat replaces the
  // pager, and -l reads this very file instead of searching the installed pages.
  CommandResult man = runCommand("MANWIDTH=200 man -P cat -l " + page);
  ASSERT_EQ(man.status, 0) << man.err;
  EXPECT_NE(man.out.find("ravelin - copies recordings off the hard disk"), std::string::npos);
  std::vector<std::string> commands = commandNames(ravelin);
  // Keeps the loop below from passing on an empty or cut-off list.
  ASSERT_GE(commands.size(), 9u) << help.out;
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    EXPECT_NE(man.out.find("ravelin " + command + " [OPTIONS]"), std::string::npos);
    for (const std::string& option : optionsOf(ravelin, command)) {
      if (option == "-h" || option == "--help") continue;
      EXPECT_NE(man.out.find(option), std::string::npos) << option;
    }
  }
  EXPECT_NE(man.out.find("--foreground"), std::string::npos);
  // The unmounting command is no option of ravelin, so the loop above cannot cover it.
  EXPECT_NE(man.out.find("fusermount3 -u"), std::string::npos);
}

TEST(CliInstallTest, DebianPackageHoldsTheCommandAndNamesItsLibraries) {
  std::string folder = makeTestFolder("cli-install.deb");
  CommandResult pack = runCommand(std::string(CPACK_COMMAND) + " --config " + BUILD_FOLDER +
                                  "/CPackConfig.cmake -B " + folder);
  ASSERT_EQ(pack.status, 0) << pack.out << pack.err;
  std::string deb;
  // The package is found by its extension, as the rest of its name is not fixed here.
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".deb") deb = entry.path();
  }
  ASSERT_FALSE(deb.empty()) << pack.out;
  EXPECT_EQ(fs::path(deb).filename().string().rfind("ravelin_", 0), 0u) << deb;

  CommandResult info = runCommand("dpkg-deb -I " + deb);
  ASSERT_EQ(info.status, 0) << info.err;
  // dpkg-deb indents the control fields by one blank; the newline rules out a longer package name.
  EXPECT_NE(info.out.find(" Package: ravelin\n"), std::string::npos) << info.out;
  std::smatch depends;
  ASSERT_TRUE(std::regex_search(info.out, depends, std::regex(" Depends: ([^\n]*)"))) << info.out;
  // The blank after a name expects a version condition to follow, as in "libc6 (>= ...", and keeps
  // longer names from matching.
  for (const char* package :
       {"fuse3", "libfuse3-3 ", "libpng16-16 ", "libssl3 ", "libc6 ", "libstdc++6 "})
    EXPECT_NE(depends[1].str().find(package), std::string::npos) << package << " in " << depends[1];

  CommandResult contents = runCommand("dpkg-deb -c " + deb);
  ASSERT_EQ(contents.status, 0) << contents.err;
  EXPECT_NE(contents.out.find(" ./usr/bin/ravelin\n"), std::string::npos) << contents.out;
  // No newline is asked for here, so a compressed page, ravelin.1.gz, matches too.
  EXPECT_NE(contents.out.find(" ./usr/share/man/man1/ravelin.1"), std::string::npos)
      << contents.out;
}

}  // namespace
