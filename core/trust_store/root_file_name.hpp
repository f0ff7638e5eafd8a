#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.hpp"

namespace kalvex::trust_store {

// The file name a stored root is written under: the subject common name
// reduced to letters, digits, blanks, "-", "." and "_", trimmed of white space
// and full stops, runs of full stops made one, blanks made "-", cut to 60
// characters ("kok-sertifika" when nothing is left), then "-", the first 8
// hex digits of the SHA-256 of the DER, and ".crt". Every such name is a
// store file name.
std::string root_file_stem(const std::optional<std::string>& subject_cn);
std::string root_file_name(const std::optional<std::string>& subject_cn, ByteView der);

// Whether a name may name a file of the store: not empty, no "/" or "\",
// no "..", so that it stays inside the store's folder.
bool is_store_file_name(std::string_view name);

}  // namespace kalvex::trust_store
