#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The application's menu bar as the shell builds it: submenus of items the
// application handles by id, separators, and the platform's editing actions,
// which act on the focused element of the main window's page and never reach
// the application.
namespace kalvex::shell {

enum class EditAction { Undo, Redo, Cut, Copy, Paste, SelectAll };

struct MenuItem {
  enum class Kind { Item, Separator, Edit };
  Kind kind = Kind::Item;
  std::string id;  // Item only
  std::string label;
  bool enabled = true;
  EditAction edit = EditAction::Undo;  // Edit only
  // Shown beside the label in GTK's accelerator syntax ("<Control>z"), never
  // registered, so the key press still reaches the page. Empty for none.
  std::string accel;
};

struct Submenu {
  std::string title;
  std::vector<MenuItem> items;
};

using MenuBar = std::vector<Submenu>;

// Gets the id of a chosen, enabled Item; runs on the main thread.
using MenuHandler = std::function<void(std::string_view id)>;

// "undo", "redo", "cut", "copy", "paste", "select-all".
std::string_view edit_action_name(EditAction action);

}  // namespace kalvex::shell
