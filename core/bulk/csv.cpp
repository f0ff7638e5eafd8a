/*
 * Turns free text into cells of a semicolon-separated report and takes e-mail addresses out of
 * names. Both functions build a new string and share no state.
 */
#include "core/bulk/csv.hpp"

#include "core/appearance/unicode.hpp"

namespace kalvex::bulk::csv {

std::string escape(std::string_view text) {
  std::string cell;
  if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) {
    cell += '\'';
  }
  cell += text;
  // Tested after the apostrophe is added, so =1;2 becomes "'=1;2" with the apostrophe inside the
  // quotes.
  if (cell.find_first_of(";\"\r\n") == std::string::npos) return cell;
  std::string quoted = "\"";
  for (const char c : cell) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string strip_email(std::string_view text) {
  std::string out;
  for (const std::string_view piece : appearance::split_white_space(text)) {
    if (piece.find('@') != std::string_view::npos) continue;
    if (!out.empty()) out += ' ';
    out += piece;
  }
  return out;
}

}  // namespace kalvex::bulk::csv
