// The recording's times of the holes of a damaged copy: where a copy holds bytes that
// were never read, the clock of the last pack before the hole and of the first pack
// after it, counted from the clock of the copy's first pack, tell the user which part of
// the recording is missing (e.g. 00:12:31 to 00:12:33) without playing it. The packs are
// read from the copy itself, never from the disk.
#pragma once

#include <string>
#include <vector>

#include "copy/rescue.h"

// For each hole of the copy at path, its times as MsgHoleTimes words them, or an empty
// text where the copy has no pack clock before or after it within a few MiB (a file that
// is not a program stream has none).
std::vector<std::string> holeTimes(const char* path, const std::vector<ByteRange>& holes);
