#pragma once

#include <string>

#include "platform/raster/pixmap.hpp"

namespace kalvex::appearance::layout {

// One line of text to draw: drawn as stored (not trimmed), in the bold face
// or the regular one.
struct TextRun {
  std::string text;
  bool bold = false;
  ::kalvex::raster::Rgb colour{0, 0, 0};

  bool operator==(const TextRun&) const = default;
};

}  // namespace kalvex::appearance::layout
