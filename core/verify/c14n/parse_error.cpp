/*
 * Builds the display text of a parse error: three kinds give a prefix followed by the detail, the
 * other three a fixed sentence.
 */
#include "core/verify/c14n/parse_error.hpp"

namespace kalvex::verify::c14n {

std::string display(const ParseError& e) {
  std::string out;
  switch (e.kind) {
    case ParseErrorKind::Malformed:
      out = "XML parse: ";
      break;
    case ParseErrorKind::TextEntity:
      out = "text unescape: ";
      break;
    case ParseErrorKind::AttributeEntity:
      out = "attr value: ";
      break;
    case ParseErrorKind::UnbalancedEnd:
      // Returns at once, so a detail carried by this kind or the two below is dropped.
      return "unbalanced end tag";
    case ParseErrorKind::MultipleRoots:
      return "multiple root elements";
    case ParseErrorKind::NoRoot:
      return "no root element";
  }
  out += e.detail;
  return out;
}

}  // namespace kalvex::verify::c14n
