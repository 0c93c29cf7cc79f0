// The console's views: boxes printed to stderr (questions answered by a flag or at
// the terminal), a progress line on stderr, and an interrupt that aborts a copy.
#pragma once

enum QuestionAnswer { AskAtTerminal, AnswerAllYes, AnswerAllNo };

void installConsoleViews(QuestionAnswer answer);

// Ctrl-C during a copy or search becomes a confirmed Abort.
void installInterruptHandler();
bool interrupted();

bool stderrIsTerminal();
