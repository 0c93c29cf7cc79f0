// What every fuzz target shares: a fresh engine state without views (boxes answer No,
// dialogs are cancelled), a folder of its own for the files it writes, and the writing
// of a target's seed inputs (RAVELIN_FUZZ_SEEDS=FOLDER makes a target write them and
// end, so that fuzz/corpus can be made again).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/system.h"

// The system table, no views, the engine's program-wide records as at start-up
// (resetEngine) and the settings' defaults in English.
void resetFuzzRun();

// A folder for the target's files, emptied on every call and removed at the end.
std::string fuzzFolder();

// A clock for the system table that moves a millisecond each time it is asked, from 0
// again at every call: the progress of a long search is timed the same on every run of
// an input, and asks the system nothing.
void useFuzzClock();

// The data of a drive whose reads are served from memory: all of it (for the system
// table's dataRange, whatever holes the file on the disk has).
int allDataRange(OsHandle drive, uint64_t offset, uint64_t* start, uint64_t* end);

// Writes the bytes to a file. 0 on success.
int writeBytes(const std::string& path, const uint8_t* bytes, size_t size);

// When RAVELIN_FUZZ_SEEDS names a folder: writes each seed there as name-N and ends the
// program. Called from LLVMFuzzerInitialize.
void writeSeedsIfAsked(const char* name, const std::vector<std::vector<uint8_t>>& seeds);
