/*
 * Holds the shared selection and resets it by assigning a default-built record.
 */
#include "shell/selection.h"

SelectionList selection;

void resetSelection() {
  selection = SelectionList{};
}
