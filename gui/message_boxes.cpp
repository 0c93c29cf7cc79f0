// Message boxes: top-most, owned by the main window once it exists.
#include "base/boxes.h"
#include "gui/app.h"
#include "gui/views.h"

namespace {

int show(BoxKind kind, const char* caption, const char* text) {
  UINT style = MB_TOPMOST;
  switch (kind) {
    case BoxError:
      style |= MB_ICONERROR | MB_OK;
      break;
    case BoxQuestion:
      style |= MB_ICONQUESTION | MB_YESNO;
      break;
    case BoxWarning:
      style |= MB_ICONWARNING | MB_OK;
      break;
  }
  int result = MessageBoxW(dialogOwner(), widen(text).c_str(), widen(caption).c_str(), style);
  // A question box offers only Yes and No, so every result other than IDYES, including 0 when no
  // box could be created, counts as AnswerNo. The other kinds hand back MessageBoxW's own result.
  if (kind == BoxQuestion) return result == IDYES ? AnswerYes : AnswerNo;
  return result;
}

const BoxesView gBoxes = {show};

}  // namespace

void installMessageBoxes() {
  setBoxesView(&gBoxes);
}
