/*
 * Reads a resource script's text into dialog templates and a table of #defines, and answers
 * lookups on them. The constructor does all the parsing: it joins continued lines, takes #defines
 * wherever they stand, and goes through Outside, Header and Body for each dialog while it passes
 * over the blocks of other resources. Small helpers split a statement into words, fields, strings
 * and style names. A statement it cannot read becomes a test failure, and parsing goes on.
 */
#include "tests/support/resource_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace {

// Strips the carriage return too: program() opens the script in binary, so CRLF line ends reach
// the parser.
std::string trimmed(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

// The line without its // comment (a // inside a string is kept).
std::string withoutComment(const std::string& line) {
  // A doubled quote inside a string flips this twice and so leaves it unchanged.
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (!quoted && line.compare(i, 2, "//") == 0) return line.substr(0, i);
  }
  return line;
}

// The fields between commas, commas inside strings kept.
std::vector<std::string> fields(const std::string& text) {
  std::vector<std::string> result;
  std::string field;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) {
      result.push_back(trimmed(field));
      field.clear();
    } else {
      field += c;
    }
  }
  // An empty text gives no fields, but a trailing comma gives an empty last one: a,b, has three.
  if (!trimmed(field).empty() || !result.empty()) result.push_back(trimmed(field));
  return result;
}

// A string field without its quotes, a doubled quote read as one; an unquoted field
// (ICON's resource number) as it stands.
std::string unquoted(const std::string& field) {
  if (field.size() < 2 || field.front() != '"' || field.back() != '"') return field;
  std::string text;
  // The outer quotes stay out of the loop. The second quote of a pair is skipped, so "a""b" gives
  // a"b.
  for (size_t i = 1; i + 1 < field.size(); ++i) {
    text += field[i];
    if (field[i] == '"' && field[i + 1] == '"') ++i;
  }
  return text;
}

// Splits at the bars only, so NOT WS_TABSTOP stays one name and hasStyle does not take it for
// WS_TABSTOP. A lone 0 stands for no style and is dropped.
std::vector<std::string> styleNames(const std::string& field) {
  std::vector<std::string> names;
  std::stringstream parts(field);
  std::string name;
  while (std::getline(parts, name, '|')) {
    name = trimmed(name);
    if (!name.empty() && name != "0") names.push_back(name);
  }
  return names;
}

// The first word of the line and the rest after it.
std::pair<std::string, std::string> firstWord(const std::string& line) {
  size_t end = line.find_first_of(" \t");
  if (end == std::string::npos) return {line, ""};
  return {line.substr(0, end), trimmed(line.substr(end))};
}

// The two sets decide how the constructor reads the fields: these statements start with a text and
// then the id, those of kPlainControls with the id at once.
const std::set<std::string> kTextControls = {
    "LTEXT",   "RTEXT",      "CTEXT",    "PUSHBUTTON",      "DEFPUSHBUTTON",
    "PUSHBOX", "GROUPBOX",   "CHECKBOX", "AUTOCHECKBOX",    "RADIOBUTTON",
    "STATE3",  "AUTO3STATE", "ICON",     "AUTORADIOBUTTON",
};
const std::set<std::string> kPlainControls = {"EDITTEXT", "LISTBOX", "COMBOBOX", "SCROLLBAR"};

std::string classOf(const std::string& keyword) {
  if (keyword == "LTEXT" || keyword == "RTEXT" || keyword == "CTEXT" || keyword == "ICON")
    return "Static";
  if (keyword == "EDITTEXT") return "Edit";
  if (keyword == "LISTBOX") return "ListBox";
  if (keyword == "COMBOBOX") return "ComboBox";
  if (keyword == "SCROLLBAR") return "ScrollBar";
  // What is left of the two sets is buttons, group boxes included; the constructor passes no
  // keyword from outside them.
  return "Button";
}

}  // namespace

bool ResourceControl::hasStyle(const std::string& style) const {
  return std::find(styles.begin(), styles.end(), style) != styles.end();
}

const ResourceControl* ResourceDialog::control(int controlId) const {
  for (const ResourceControl& c : controls)
    if (c.id == controlId) return &c;
  return nullptr;
}

std::vector<int> ResourceDialog::controlIds() const {
  std::vector<int> ids;
  for (const ResourceControl& c : controls)
    if (c.id != -1) ids.push_back(c.id);
  return ids;
}

ResourceScript::ResourceScript(const std::string& text) {
  std::stringstream lines(text);
  std::string line;
  int lineNumber = 0;
  enum { Outside, Header, Body } state = Outside;
  int skippedDepth = 0;  // BEGIN ... END of a resource other than a dialog
  ResourceDialog dialog;

  auto number = [&](const std::string& field) {
    std::string value = trimmed(field);
    // Follows a #define that names another, at most eight steps, so that one naming itself cannot
    // loop for ever. With A defined as B and B as 0x10 the result is 16, as base 0 reads the
    // prefix. Only #defines already read count.
    for (int depth = 0; depth < 8 && defines_.count(value); ++depth)
      value = defines_[value];
    char* end = nullptr;
    long result = std::strtol(value.c_str(), &end, 0);
    // strtol leaves end at the terminator for an empty text as well, so emptiness needs its own
    // test.
    if (value.empty() || *end != '\0')
      ADD_FAILURE() << "resource script line " << lineNumber << ": not a number: " << field;
    return static_cast<int>(result);
  };
  auto place = [&](const std::vector<std::string>& f, size_t at, int* x, int* y, int* w, int* h) {
    *x = number(f[at]);
    *y = number(f[at + 1]);
    *w = number(f[at + 2]);
    *h = number(f[at + 3]);
  };

  while (std::getline(lines, line)) {
    ++lineNumber;
    line = trimmed(withoutComment(line));
    // A statement continued on the next line ends with a comma or a bar.
    while (!line.empty() && (line.back() == ',' || line.back() == '|')) {
      std::string next;
      if (!std::getline(lines, next)) break;
      ++lineNumber;
      line += " " + trimmed(withoutComment(next));
    }
    if (line.empty()) continue;
    auto [word, rest] = firstWord(line);

    // Taken before the state is looked at, so a #define counts inside skipped blocks as well; a
    // later one of the same name replaces the earlier.
    if (word == "#define") {
      auto [name, value] = firstWord(rest);
      defines_[name] = value;
      continue;
    }
    // Conditionals are not evaluated: both branches of an #if are read.
    if (word[0] == '#') continue;

    if (skippedDepth > 0) {
      // Nested blocks are counted: a menu with one popup goes 1, 2, 1, 0, and only at 0 are
      // statements read again.
      if (word == "BEGIN" || word == "{") ++skippedDepth;
      if (word == "END" || word == "}") --skippedDepth;
      continue;
    }

    if (state == Outside) {
      auto [kind, where] = firstWord(rest);
      if (kind == "DIALOGEX" || kind == "DIALOG") {
        dialog = ResourceDialog();
        dialog.name = word;
        std::string value = defines_.count(word) ? defines_[word] : word;
        char* end = nullptr;
        long id = std::strtol(value.c_str(), &end, 0);
        dialog.id = (!value.empty() && *end == '\0') ? static_cast<int>(id) : -1;
        std::vector<std::string> f = fields(where);
        if (f.size() < 4) {
          ADD_FAILURE() << "resource script line " << lineNumber << ": " << line;
          // The state stays Outside, so the BEGIN that follows makes the parser pass over this
          // dialog's body.
          continue;
        }
        place(f, 0, &dialog.x, &dialog.y, &dialog.width, &dialog.height);
        state = Header;
      } else if (word == "BEGIN" || word == "{") {
        skippedDepth = 1;
      }
      continue;
    }

    if (state == Header) {
      if (word == "STYLE") {
        dialog.styles = styleNames(rest);
      } else if (word == "CAPTION") {
        dialog.caption = unquoted(rest);
      } else if (word == "BEGIN" || word == "{") {
        state = Body;
      } else if (word != "FONT" && word != "EXSTYLE" && word != "MENU" && word != "CLASS" &&
                 word != "LANGUAGE") {
        ADD_FAILURE() << "resource script line " << lineNumber << ": " << line;
      }
      continue;
    }

    // The dialog's body.
    if (word == "END" || word == "}") {
      dialogs_.push_back(dialog);
      state = Outside;
      continue;
    }
    std::vector<std::string> f = fields(rest);
    ResourceControl control;
    control.keyword = word;
    // Stays 0 for CONTROL, whose styles stand before the position and are read in its own branch.
    // The short forms have them after the position, with the extended styles next.
    size_t styleAt = 0;
    if (word == "CONTROL" && f.size() >= 8) {
      control.text = unquoted(f[0]);
      control.id = number(f[1]);
      control.className = unquoted(f[2]);
      control.styles = styleNames(f[3]);
      place(f, 4, &control.x, &control.y, &control.width, &control.height);
      if (f.size() > 8) control.exStyles = styleNames(f[8]);
    } else if (kTextControls.count(word) && f.size() >= 6) {
      control.text = unquoted(f[0]);
      control.id = number(f[1]);
      control.className = classOf(word);
      place(f, 2, &control.x, &control.y, &control.width, &control.height);
      styleAt = 6;
    } else if (kPlainControls.count(word) && f.size() >= 5) {
      control.id = number(f[0]);
      control.className = classOf(word);
      place(f, 1, &control.x, &control.y, &control.width, &control.height);
      styleAt = 5;
    } else {
      ADD_FAILURE() << "resource script line " << lineNumber << ": " << line;
      continue;
    }
    if (styleAt > 0 && f.size() > styleAt) control.styles = styleNames(f[styleAt]);
    if (styleAt > 0 && f.size() > styleAt + 1) control.exStyles = styleNames(f[styleAt + 1]);
    dialog.controls.push_back(control);
  }
  // Only END stores a dialog, so without this check one cut off at the end of the text would
  // vanish unnoticed.
  if (state != Outside) ADD_FAILURE() << "resource script ends inside " << dialog.name;
}

const ResourceScript& ResourceScript::program() {
  // Parsed once, at the first call, and shared by later tests; a parse failure is therefore
  // reported in the test that called first.
  static const ResourceScript script = [] {
    std::ifstream file(RAVELIN_RESOURCE_SCRIPT, std::ios::binary);
    if (!file) ADD_FAILURE() << "cannot read " << RAVELIN_RESOURCE_SCRIPT;
    std::stringstream text;
    text << file.rdbuf();
    return ResourceScript(text.str());
  }();
  return script;
}

const ResourceDialog* ResourceScript::dialog(int id) const {
  for (const ResourceDialog& d : dialogs_)
    if (d.id == id) return &d;
  return nullptr;
}

const ResourceDialog* ResourceScript::dialog(const std::string& name) const {
  for (const ResourceDialog& d : dialogs_)
    if (d.name == name) return &d;
  return nullptr;
}

// Looks up one step only, unlike number in the constructor: a #define whose value is another name
// gives -1.
int ResourceScript::defined(const std::string& name) const {
  auto found = defines_.find(name);
  if (found == defines_.end()) return -1;
  char* end = nullptr;
  long value = std::strtol(found->second.c_str(), &end, 0);
  return (!found->second.empty() && *end == '\0') ? static_cast<int>(value) : -1;
}
