// The Windows program's resource script (resources/ravelin.rc) read for tests: its
// dialog templates with their controls' ids, classes, texts and styles, and the ids it
// #defines. Tests take the templates from here instead of copying their lists.
#pragma once

#include <map>
#include <string>
#include <vector>

struct ResourceControl {
  std::string keyword;    // LTEXT, PUSHBUTTON, CONTROL, ...
  std::string className;  // Static, Button, Edit, ListBox, ComboBox or CONTROL's own
  std::string text;       // empty for controls without one (LISTBOX, EDITTEXT)
  int id = 0;
  std::vector<std::string> styles;    // the style names as written ("NOT WS_TABSTOP" whole)
  std::vector<std::string> exStyles;  // the extended style names
  int x = 0, y = 0, width = 0, height = 0;

  bool hasStyle(const std::string& style) const;
};

struct ResourceDialog {
  int id = -1;       // -1 for a template known by name only
  std::string name;  // the template's name as written ("6", "OPTIONS")
  std::string caption;
  std::vector<std::string> styles;
  int x = 0, y = 0, width = 0, height = 0;
  std::vector<ResourceControl> controls;  // in template order

  // The first control with this id, or nullptr.
  const ResourceControl* control(int controlId) const;
  // The ids of the controls in template order, with -1 (unnamed statics) left out.
  std::vector<int> controlIds() const;
};

class ResourceScript {
 public:
  // Parses the script's text; a line it cannot read fails the current test.
  explicit ResourceScript(const std::string& text);

  // The program's own script, read from the source tree.
  static const ResourceScript& program();

  // The template with this id or name, or nullptr.
  const ResourceDialog* dialog(int id) const;
  const ResourceDialog* dialog(const std::string& name) const;
  const std::vector<ResourceDialog>& dialogs() const { return dialogs_; }

  // The value of a #define'd number, or -1 when the script defines no such number.
  int defined(const std::string& name) const;

 private:
  std::vector<ResourceDialog> dialogs_;
  std::map<std::string, std::string> defines_;
};
