// Message boxes: errors, system errors with the system's own text, questions and
// warnings, shown through the boxes view that the front end installs. Every error
// box also goes to the service trace.
#pragma once

#include <cstdint>

enum BoxKind { BoxError, BoxQuestion, BoxWarning };

// Returned by a question box.
inline constexpr int AnswerYes = 'Y';
inline constexpr int AnswerNo = 'N';

struct BoxesView {
  // Shows one box and returns the user's answer: AnswerYes or AnswerNo for a
  // question, 1 for the others.
  int (*show)(BoxKind kind, const char* caption, const char* text);
};

// The view in use; nullptr shows nothing (questions then answer No).
void setBoxesView(const BoxesView* view);

// Shows a box with a caption of the caller's own.
int showBox(BoxKind kind, const char* caption, const char* text);

// Error boxes shown since the program started: a command that showed one for a file
// has not ended as a plain success.
uint32_t errorBoxesShown();

// Error box of one to four lines. Returns -1.
int showError(const char* line1, const char* line2 = nullptr, const char* line3 = nullptr,
              const char* line4 = nullptr);

// Error box with the text of the last system error. Returns -1.
int showSystemError(const char* line1, const char* line2 = nullptr);

// Error box with the system's text for the given code, as showSystemError shows the
// last error: for an error met on another thread (a read ahead of a copy), or kept
// before a clean-up call could replace it.
int showSystemErrorFor(uint32_t code, const char* line1, const char* line2 = nullptr);

// Error box with the system's text for the given code; nothing goes to the trace.
int showSystemErrorCode(const char* text, uint32_t code);

// Question with Yes and No: one text, or three shown as line, line, empty line, line.
int askYesNo(const char* line1, const char* line2 = nullptr, const char* line3 = nullptr);

// Warning box of one or two lines. Returns the box's result.
int showWarning(const char* line1, const char* line2 = nullptr);

// Breaks a system error text into lines at blanks, each at least 40 characters long.
void wrapSystemText(char* text);
