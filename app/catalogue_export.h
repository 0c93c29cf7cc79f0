// The catalogue text export: the whole tree, as it shows it, written to a text file
// with CR LF line ends, one line per folder and file, limited to the chosen top folders.
// A file that has items below it (a damaged root whose first record is a file) is
// followed by their lines.
#pragma once

#include <cstddef>

// "hdd_lg.YYYY_MM_DD.txt" from the local date.
void proposedCatalogueName(char* out, size_t size);

// Writes the catalogue into the file at path (replaced if it exists) and tells the user
// where it went. 0, or -1 after an error box.
int writeCatalogueTo(const char* path);

// The Write txt command: the save-file dialog with the export folder panel, then the
// file. 0, or -1 after an error box or when the user cancels.
int writeCatalogue();
