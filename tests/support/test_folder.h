// The folder of one test run's files, below the temporary folder and named by the run
// (its process), removed with everything in it when the run ends: a run's disk images
// fill gigabytes even as sparse files, and every run makes a folder of its own.
#pragma once

#include <string>

// A fresh folder name below the run's folder runName, made empty.
std::string makeRunFolder(const std::string& runName, const std::string& name);
