// The ravelin command's subcommands. Each returns the exit status: 0 on success, 1
// when the operation failed (its boxes are on stderr).
#pragma once

#include <string>
#include <vector>

// Finds the recorder disk and loads what the catalogue needs.
int loadDisk();

int runInfo(bool json);
int runMessages(const std::string& language);
int runOptions(const std::vector<std::string>& assignments);
int runTrace(const std::string& out);

// Sets one Settings field from "name=value"; false (after a message on stderr) when
// the field or the value is unknown.
bool assignSetting(const std::string& assignment);
