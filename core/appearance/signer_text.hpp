#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/appearance/cert_view.hpp"

namespace kalvex::appearance {

// The first character of a word in upper case, with the Turkish rules for
// i (to İ) and ı (to I); other characters take their full mapping (ß to SS).
std::string first_grapheme_upper(std::string_view word);

// The upper-cased first characters of the first and the last word; of the
// only word when there is one; none for a blank name.
std::optional<std::string> initials(std::string_view name);

// mail, email, eposta, e_posta or e-posta, ASCII case ignored.
bool is_email_key(std::string_view key);

// Replaces {signer_name}, then {eshs_issuer}, then {sign_date}; a value that
// holds a later placeholder gets it replaced too.
std::string fill_template(std::string_view text, const CertView& view, std::string_view date);

}  // namespace kalvex::appearance
