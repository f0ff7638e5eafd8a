#pragma once

#include <string_view>

namespace kalvex::tsa_config {

// Whether a timestamp authority URL may be used at all: trimmed of white
// space, it must start with "http://" or "https://" in any letter case and
// name a non-empty authority without user information ('@'); credentials
// travel only as stored ones. A control character anywhere is refused too,
// since the plain-HTTP client would write it into its request line. Ports,
// spaces and host characters are not examined.
bool is_valid_tsa_url(std::string_view url);

// Whether the URL, trimmed of white space and with ASCII letters lowered,
// begins "https://": the only authorities a password is stored for or sent to.
bool is_https_url(std::string_view url);

}  // namespace kalvex::tsa_config
