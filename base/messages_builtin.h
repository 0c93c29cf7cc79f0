// The two built-in message tables, one text per message index, in UTF-8 as every
// text of the program.
#pragma once

inline constexpr int MessageCount = 263;

extern const char* const englishTexts[MessageCount];
extern const char* const russianTexts[MessageCount];
