/*
 * Derives short texts from a signer's data: initials from the name, and template lines with the
 * placeholders filled in. Words are split and upper-cased through the Unicode helpers, with the
 * Turkish i handled before the general table is asked.
 */
#include "core/appearance/signer_text.hpp"

#include <array>

#include "base/text.hpp"
#include "core/appearance/unicode.hpp"

namespace kalvex::appearance {

std::string first_grapheme_upper(std::string_view word) {
  const std::u32string chars = decode_utf8(word);
  if (chars.empty()) return {};
  std::string out;
  // Decided before the table lookup because the language-neutral mapping of i is I, without the
  // dot.
  switch (chars.front()) {
    case U'i':
      append_utf8(out, U'\u0130');
      break;
    case U'\u0131':
      out.push_back('I');
      break;
    default:
      for (char32_t c : to_upper_full(chars.front())) append_utf8(out, c);
  }
  return out;
}

// "Ali Veli Kaya" gives "AK" and "Ali" gives "A"; a first letter with an expansion, such as ß,
// adds more than one character.
std::optional<std::string> initials(std::string_view name) {
  const auto words = split_white_space(name);
  if (words.empty()) return std::nullopt;
  std::string out = first_grapheme_upper(words.front());
  if (words.size() > 1) out += first_grapheme_upper(words.back());
  if (out.empty()) return std::nullopt;
  return out;
}

bool is_email_key(std::string_view key) {
  constexpr std::array<std::string_view, 5> kEmailKeys = {"mail", "email", "eposta", "e_posta",
                                                          "e-posta"};
  const std::string lowered = text::ascii_lower(key);
  for (std::string_view k : kEmailKeys) {
    if (lowered == k) return true;
  }
  return false;
}

namespace {

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a value containing its own placeholder cannot
  // loop. `from` must not be empty, since an empty match is found at every position.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

std::string fill_template(std::string_view text, const CertView& view, std::string_view date) {
  // The order matters: an issuer text that contains {signer_name} keeps it literally, because that
  // pass is already over.
  std::string out = replace_all(std::string(text), "{signer_name}", view.name);
  out = replace_all(std::move(out), "{eshs_issuer}", view.eshs_issuer);
  return replace_all(std::move(out), "{sign_date}", date);
}

}  // namespace kalvex::appearance
