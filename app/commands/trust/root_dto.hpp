#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>

#include "base/bytes.hpp"

// What the trust-root views show of a certificate.
namespace kalvex::commands::trust {

using Json = nlohmann::ordered_json;

// The UTC calendar date "2033-08-04"; none outside the years -9999 to 9999.
std::optional<std::string> format_date(std::int64_t unix_seconds);

// One root for display: subject_cn ("(ad okunamadı)" when there is none),
// issuer_cn, not_after (null when unknown), sha256 of `der`, file_name (null
// for a built-in anchor).
Json dto_from_der(ByteView der, const std::optional<std::string>& file_name);

// The lower-case hex SHA-256 of every built-in anchor and every usable root
// of the user's store.
std::set<std::string> trusted_fingerprints();

// A candidate root from file or download bytes (PEM or DER): subject_cn,
// issuer_cn, not_after, sha256, der_b64 and already_trusted; the error text
// when the bytes are not one certificate.
std::expected<Json, std::string> preview_from_raw(ByteView raw);

}  // namespace kalvex::commands::trust
