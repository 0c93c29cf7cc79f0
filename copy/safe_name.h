// Safe names on the PC: a name read from the recorder disk or from MME.DB becomes a
// file or folder name that every target volume takes and that cannot change what a
// path means. The tree keeps showing the true name; only target paths use this one.
//
// The rule, the same on every platform (copies made on Linux also fit a Windows
// volume):
//   1. Every character \ / : * ? " < > |, every control character (1 to 31) and DEL
//      (127) becomes '_'. Characters of more than one byte are kept whole.
//   2. An empty name, or a name of only dots, becomes "_".
//   3. Every dot or blank at the end of the name becomes '_'.
//   4. When the part before the first dot is, without regard to case, a reserved
//      device name (CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9), '_' is added to
//      that part: "NUL.vro" becomes "NUL_.vro", "con" becomes "con_".
// A safe name is never "." or "..", holds no separator, and has at most one character
// more than the true name.
#pragma once

#include <cstddef>

#include "catalogue/node_store.h"

inline constexpr size_t SafeNameSize = NodeNameSize + 1;

// Writes the safe form of name into out (SafeNameSize bytes).
void safeName(const char* name, char* out, size_t size);
