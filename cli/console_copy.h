// What the commands that write files (copy, recover) share at the console: the folder
// given on the command line as the answer of the browse dialog (made when missing; no
// other place is offered), the not-enough-space box, the list of damaged copies, the
// manifest, and the exit status of the whole.
#pragma once

#include <string>

// The browse dialog answers folder once; a second question (another place after the
// not-enough-space box) is not answered.
void answerBrowseWith(const std::string& folder);
int browseAnswer(const char* title, const char* lastFolder, char* out, size_t size);
int notEnoughSpaceAnswer(uint64_t available, uint64_t required);

// Every damaged copy with its unreadable byte ranges, and a disk that stopped
// answering, on stderr.
void printDamagedCopies();

// Writes the manifest of what was copied whole (also when the copy stopped) to path,
// its paths relative to base, and says so. 0, or -1 after the message.
int writeManifestFile(const std::string& path, const std::string& base);

// Exit status of a write that returned result: 1 when it failed or when it showed an
// error box since errorsBefore (errorBoxesShown), 3 when a rescue copy holds damage,
// otherwise 0.
int copyStatus(int result, uint32_t errorsBefore);
inline constexpr int StatusDamaged = 3;
