// Settings of the POSIX system table that only the Linux front end and tests set:
// which paths play the physical drives, and where the configuration file lies.
#pragma once

#include <string>
#include <vector>

// Drive i becomes paths[i]. Without a call, the whole-disk block devices of
// /sys/block in name order are the drives.
void posixSetDrives(const std::vector<std::string>& paths);
void posixUseSystemDrives();

// The configuration file's path; empty goes back to the XDG place.
void posixSetConfigPath(const std::string& path);

// The order of the tree's sorted items (sys.compareTexts), for UTF-8 texts.
int compareTextsPosix(const char* a, const char* b);
