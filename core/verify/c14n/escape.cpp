#include "core/verify/c14n/escape.hpp"

namespace kalvex::verify::c14n {

namespace {

// Appends `text` with each character that `reference` names replaced;
// `specials` are those characters. The runs between them go in whole.
template <class Reference>
void append_escaped(std::string& out, std::string_view text, std::string_view specials,
                    Reference reference) {
  while (!text.empty()) {
    const auto at = text.find_first_of(specials);
    out += text.substr(0, at);
    if (at == std::string_view::npos) return;
    out += reference(text[at]);
    text.remove_prefix(at + 1);
  }
}

}  // namespace

void append_escaped_text(std::string& out, std::string_view text) {
  append_escaped(out, text, "&<>\r", [](char c) -> std::string_view {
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
  append_escaped(out, text, "&<\"\t\n\r", [](char c) -> std::string_view {
    switch (c) {
      case '&':
        return "&amp;";
      case '<':
        return "&lt;";
      case '"':
        return "&quot;";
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
    out += pi.data;
  }
  out += "?>";
}

}  // namespace kalvex::verify::c14n
