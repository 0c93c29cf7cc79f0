// The language of one run of the ravelin command (--lang): a built-in table or a
// language file, used without touching the saved options.
#pragma once

#include <string>

// "ru", "en", or a language file: a name looked up in the language folders, or a
// path (anything with a '/'). False after the loader's messages.
bool useRunLanguage(const std::string& choice);
