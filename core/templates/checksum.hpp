#pragma once

#include <string>

#include "base/json.hpp"
#include "core/templates/bundle.hpp"

namespace kalvex::templates::bundle {

// Appends the canonical form of a value (sorted keys, no white space).
void write_canonical(const json::Value& value, std::string& out);

// "sha256:" and the lower-case hex SHA-256 of the canonical form of
// {"assets","persons","template"}; the envelope and kept top-level keys are
// not covered. The bytes go to the digest as they are written, so the
// images are never copied.
std::string compute_checksum(const Bundle& bundle);

}  // namespace kalvex::templates::bundle
