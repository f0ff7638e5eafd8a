/*
 * Splits the note at white space and joins the words again with single spaces, measuring each
 * longer first line before accepting it.
 */
#include "core/appearance/raster/legal_note.hpp"

#include "core/appearance/raster/text.hpp"
#include "core/appearance/unicode.hpp"

namespace kalvex::appearance::raster {

std::vector<std::string> legal_note_lines(const Faces& faces, std::string_view note) {
  const auto words = split_white_space(note);
  if (words.size() <= 1) return {std::string(trim_white_space(note))};
  // Widths grow in proportion to size, so comparing at size 100 gives the same break at any drawn
  // size.
  const float half = 0.5f * measure_width_regular(faces, note, 100);
  std::vector<std::string> lines{std::string(words[0])};
  for (std::size_t i = 1; i < words.size(); ++i) {
    std::string attempt = lines.back() + " " + std::string(words[i]);
    if (lines.size() == 1 && measure_width_regular(faces, attempt, 100) > half) {
      lines.emplace_back(words[i]);
    } else {
      lines.back() = std::move(attempt);
    }
  }
  return lines;
}

}  // namespace kalvex::appearance::raster
