// The configuration file: the 64-byte Settings record, followed by the language
// file's name and its NUL when the language is a language file. Read once at
// start-up, written whenever options are saved or an export folder box is clicked.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads the file (or sets the defaults) and applies the chosen language.
void loadSettings();

// 0, or -1 after telling the user.
int readConfigFile(const char* path);
int writeConfigFile();

// All options at their defaults; the language is the locale default.
void setDefaultSettings();

// Completes the record from the language list's selected row (-1 for none, 0 and 1
// the built-in languages, later rows language files named rowText) and writes it.
int saveOptions(int selectedRow, const char* rowText);

// Flips one of the four export folder fields and writes the file.
int toggleExportFolder(uint8_t* field);
