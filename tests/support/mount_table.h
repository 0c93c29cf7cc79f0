// Whether a file system is mounted on a folder, read from /proc/self/mountinfo; shared
// by the mount tests and the mount benchmark.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

inline bool mountedOn(const std::string& folder) {
  std::ifstream info("/proc/self/mountinfo");
  std::string line;
  while (std::getline(info, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point;
    fields >> id >> parent >> device >> root >> point;
    if (point == folder) return true;
  }
  return false;
}
