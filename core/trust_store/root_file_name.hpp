#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.hpp"

namespace kalvex::trust_store {

// The file name a stored root is written under: the subject common name
// reduced to letters, digits, blanks, "-", "." and "_", trimmed of white space
// and full stops, blanks made "-", cut to 60 characters
// ("kok-sertifika" when nothing is left), then "-", the first 8 hex digits of
// the SHA-256 of the DER, and ".crt".
std::string root_file_stem(const std::optional<std::string>& subject_cn);
std::string root_file_name(const std::optional<std::string>& subject_cn, ByteView der);

}  // namespace kalvex::trust_store
