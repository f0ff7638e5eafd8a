/*
 * Maps layouts and text sources to the fixed names used in the JSON form; a layout value outside
 * the enumeration gives "image-left".
 */
#include "core/appearance/policy.hpp"

namespace kalvex::appearance {

std::string_view layout_name(Layout layout) {
  switch (layout) {
    case Layout::ImageLeft:
      return "image-left";
    case Layout::ImageRight:
      return "image-right";
    case Layout::ImageTop:
      return "image-top";
    case Layout::ImageBottom:
      return "image-bottom";
  }
  return "image-left";
}

std::string_view source_name(TextSource source) {
  return source == TextSource::FromCert ? "from-cert" : "custom";
}

}  // namespace kalvex::appearance
