/*
 * Builds the text of a box, hands it to the installed view and tells the caller the outcome. The
 * functions here all end in showBox, the one place that calls the view and counts error boxes.
 * Plain errors join their lines and go to the trace before the box; system errors also fetch the
 * system's text for a code, break it into lines and set it under the caller's text. The error
 * functions return -1, so a failing caller can report and return in one statement. Questions come
 * down to AnswerYes or AnswerNo, whatever the view returns.
 */
#include "base/boxes.h"

#include <cstring>

#include "base/messages.h"
#include "base/text.h"
#include "base/trace.h"
#include "platform/system.h"

namespace {

// Borrowed, not owned: the view's struct must stay alive for as long as it is installed.
const BoxesView* gView = nullptr;
// Goes up and is not reset here, so a caller finds out whether its own work showed an error by
// comparing the count before and after.
uint32_t gErrorBoxes = 0;

// Joins the given lines with line feeds into out.
void joinLines(char* out, size_t size, const char* const* lines, int count) {
  // Makes out a valid empty string first, so a null first line gives an empty text and not
  // whatever the caller's buffer held. This needs a size of at least 1.
  out[0] = 0;
  // The first null ends the list: the lines "a", null, "c" give just "a".
  for (int i = 0; i < count && lines[i]; ++i) {
    // The line feed goes before the second and later lines, so none is left at the end: "a" and
    // "b" give "a\nb".
    if (i > 0) appendText(out, size, "\n");
    appendText(out, size, lines[i]);
  }
}

// Shared end of the system error boxes. The body is the caller's text, an empty line, the heading
// for the system's message and then that message, already broken into lines.
int showWithSystemText(const char* text, uint32_t code, bool traced) {
  char system[512];
  sys.errorText(code, system, sizeof system);
  wrapSystemText(system);
  // The trace gets the caller's text and the system's text as two entries, without the heading,
  // and before the view is called.
  if (traced) {
    traceLine(text);
    traceLine(system);
  }
  // A text from showSystemErrorFor has at most 1023 characters and the system's at most 511. With
  // the four line feeds and colon characters of the format that makes 1538, which leaves 509 for
  // the heading.
  char body[2048];
  formatText(body, sizeof body, "%s\n\n%s:\n%s", text, messageText(MsgSystemMessage), system);
  showBox(BoxError, messageText(MsgError), body);
  return -1;
}

}  // namespace

void setBoxesView(const BoxesView* view) {
  gView = view;
}

int showBox(BoxKind kind, const char* caption, const char* text) {
  // Counted before the view is looked at, so an error also counts when no front end is there to
  // show it.
  if (kind == BoxError) ++gErrorBoxes;
  // Without a view nobody can agree to anything, so a question counts as refused; the other kinds
  // return the 1 that a view gives for them.
  if (!gView) return kind == BoxQuestion ? AnswerNo : 1;
  return gView->show(kind, caption, text);
}

uint32_t errorBoxesShown() {
  return gErrorBoxes;
}

// Works in place: a blank becomes a line feed, so the length stays the same and no room is needed.
// With 100 characters and blanks at 45 and 90, the first break falls at 45 and p becomes 86; the
// 14 characters left from there are under 40, so the blank at 90 stays.
void wrapSystemText(char* text) {
  size_t length = strlen(text);
  // The search starts 40 characters into the line, so a blank nearer to its start is passed over.
  size_t p = 40;
  while (p < length) {
    char* blank = strchr(text + p, ' ');
    // No blank is left from here on: the rest stays one line, however long, as words are not
    // split.
    if (!blank) break;
    *blank = '\n';
    // The next line starts one past the blank; its own first 40 characters are skipped as well,
    // hence 41.
    p = static_cast<size_t>(blank - text) + 41;
    // p can lie past the end, and the unsigned subtraction would then wrap to a huge number, so
    // that case is tested first. The second test means that a further line is broken only when it
    // has at least 80 characters.
    if (p > length || length - p < 40) break;
  }
}

// Lines after the first null one are left out, so the arguments have to be filled from the left.
int showError(const char* line1, const char* line2, const char* line3, const char* line4) {
  const char* lines[4] = {line1, line2, line3, line4};
  char text[16384];  // room for a path of the longest kind and a message
  joinLines(text, sizeof text, lines, 4);
  // The joined text is traced as one entry, line feeds included, before the box is shown.
  traceLine(text);
  showBox(BoxError, messageText(MsgError), text);
  return -1;
}

// The last error is read before anything else is called, as joining, tracing or showing a box
// could replace it.
int showSystemError(const char* line1, const char* line2) {
  return showSystemErrorFor(sys.lastError(), line1, line2);
}

// Uses the code it is given and does not ask for the last error, so calls made since the failure
// do no harm.
int showSystemErrorFor(uint32_t code, const char* line1, const char* line2) {
  const char* lines[2] = {line1, line2};
  char text[1024];
  joinLines(text, sizeof text, lines, 2);
  return showWithSystemText(text, code, true);
}

// Differs from showSystemErrorFor in two ways: the text is used as it stands, as one piece, and
// nothing is traced.
int showSystemErrorCode(const char* text, uint32_t code) {
  return showWithSystemText(text, code, false);
}

int askYesNo(const char* line1, const char* line2, const char* line3) {
  char text[4096];
  // The second and third lines count only as a pair. With one of them missing, just line1 is
  // shown.
  if (line2 && line3) {
    formatText(text, sizeof text, "%s\n%s\n\n%s", line1, line2, line3);
  } else {
    copyText(text, sizeof text, line1);
  }
  // Anything but AnswerYes becomes AnswerNo, so callers can test for either value.
  return showBox(BoxQuestion, messageText(MsgAttention), text) == AnswerYes ? AnswerYes : AnswerNo;
}

// Neither traced nor added to the count of error boxes. Returns 1 when no view is installed.
int showWarning(const char* line1, const char* line2) {
  const char* lines[2] = {line1, line2};
  char text[4096];
  joinLines(text, sizeof text, lines, 2);
  return showBox(BoxWarning, messageText(MsgAttention), text);
}
