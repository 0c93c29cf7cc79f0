// The program's texts, UTF-8 on every platform: counting, copying and cutting them by
// characters, never inside one.
#pragma once

#include <cstddef>
#include <cstdint>

// The character after the one text starts with (text itself at its NUL). A byte that
// is no UTF-8 counts as a character of its own.
const char* nextChar(const char* text);

// Number of characters of text.
size_t charCount(const char* text);

// Byte length of the first maxChars characters of text (all of it when shorter).
size_t bytesOfChars(const char* text, size_t maxChars);

// Copies src into dst of size bytes, at most maxChars characters, cut only between
// characters; dst is always NUL-terminated (size must be at least 1).
void copyText(char* dst, size_t size, const char* src, size_t maxChars = SIZE_MAX);

// Cuts text after maxChars characters.
void cutChars(char* text, size_t maxChars);

// The format checks of GCC's printf (mingw's printf is another); clang knows only one.
#ifdef __clang__
#define TEXT_FORMAT_CHECK(string, first) __attribute__((format(printf, string, first)))
#else
#define TEXT_FORMAT_CHECK(string, first) __attribute__((format(gnu_printf, string, first)))
#endif

// snprintf into dst; a text that does not fit is cut at the last whole character.
// Returns the length written.
int formatText(char* dst, size_t size, const char* format, ...) TEXT_FORMAT_CHECK(3, 4);

// Appends src to the text in dst (size bytes), cut at the last whole character.
void appendText(char* dst, size_t size, const char* src);
