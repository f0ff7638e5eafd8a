/*
 * Appends pieces of canonical XML to the caller's string, keeping what it already holds. Both
 * escapers run the same loop and differ in the characters they replace; an empty replacement
 * leaves a character as it is.
 */
#include "core/verify/c14n/escape.hpp"

namespace kalvex::verify::c14n {

namespace {

// Appends `text` with each character that `reference` names replaced; the
// runs between such characters go in whole.
template <class Reference>
void append_escaped(std::string& out, std::string_view text, Reference reference) {
  // The start of what is not yet written. For "a<b", i = 1 writes "a" and "&lt;" and sets this to
  // 2; the last append writes "b".
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::string_view replaced = reference(text[i]);
    if (replaced.empty()) continue;
    out.append(text.data() + run, i - run);
    out += replaced;
    run = i + 1;
  }
  out.append(text.data() + run, text.size() - run);
}

}  // namespace

void append_escaped_text(std::string& out, std::string_view text) {
  append_escaped(out, text, [](char c) -> std::string_view {
    switch (c) {
      case '&':
        return "&amp;";
      case '<':
        return "&lt;";
      case '>':
        return "&gt;";
      case '\r':
        return "&#xD;";
      default:
        return {};
    }
  });
}

void append_escaped_attr(std::string& out, std::string_view text) {
  append_escaped(out, text, [](char c) -> std::string_view {
    switch (c) {
      case '&':
        return "&amp;";
      case '<':
        return "&lt;";
      case '"':
        return "&quot;";
      // A parser turns a literal TAB or LF in an attribute value into a space, so these go out as
      // references.
      case '\t':
        return "&#x9;";
      case '\n':
        return "&#xA;";
      case '\r':
        return "&#xD;";
      default:
        return {};
    }
  });
}

void append_qname(std::string& out, std::string_view prefix, std::string_view local) {
  if (!prefix.empty()) {
    out += prefix;
    out += ':';
  }
  out += local;
}

void append_pi(std::string& out, const Pi& pi) {
  out += "<?";
  out += pi.target;
  if (!pi.data.empty()) {
    out += ' ';
    // Written unescaped, since references are not recognised inside a processing instruction.
    out += pi.data;
  }
  out += "?>";
}

}  // namespace kalvex::verify::c14n
