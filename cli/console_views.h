// The console's views: boxes printed to stderr (questions answered by a flag or at
// the terminal), a progress line on stderr, and an interrupt that aborts a copy.
#pragma once

enum QuestionAnswer { AskAtTerminal, AnswerAllYes, AnswerAllNo };

void installConsoleViews(QuestionAnswer answer);

// Ctrl-C becomes a confirmed Abort at the next step of a copy or search. SIGTERM and
// SIGHUP do the same while aborts are on (work that writes files); otherwise they end
// the program as they would without a handler.
void installInterruptHandler();
void setInterruptAborts(bool aborts);
bool interrupted();

bool stderrIsTerminal();
