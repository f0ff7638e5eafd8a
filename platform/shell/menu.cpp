/*
 * Maps each editing action to its fixed name, a view of a string literal that stays valid for the
 * whole run.
 */
#include "platform/shell/menu.hpp"

namespace kalvex::shell {

std::string_view edit_action_name(EditAction action) {
  switch (action) {
    case EditAction::Undo:
      return "undo";
    case EditAction::Redo:
      return "redo";
    case EditAction::Cut:
      return "cut";
    case EditAction::Copy:
      return "copy";
    case EditAction::Paste:
      return "paste";
    case EditAction::SelectAll:
      return "select-all";
  }
  // Reached only by a value outside the enumerators.
  return "";
}

}  // namespace kalvex::shell
