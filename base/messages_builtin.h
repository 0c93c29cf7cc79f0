// The two built-in message tables, one text per message index. The Russian texts are
// kept in UTF-8; the catalogue turns them into the platform's narrow text.
#pragma once

inline constexpr int MessageCount = 222;

extern const char* const englishTexts[MessageCount];
extern const char* const russianTexts[MessageCount];
