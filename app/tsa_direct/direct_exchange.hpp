#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

#include "app/tsa_credential/credential.hpp"
#include "app/tsa_direct/direct_error.hpp"
#include "base/bytes.hpp"

// The RFC 3161 HTTP transport to an authority the user chose by URL: a DER
// TimeStampReq POSTed with Content-Type "application/timestamp-query" (and,
// with a credential, HTTP Basic authentication), a DER TimeStampResp back.
namespace kalvex::tsa_direct {

inline constexpr std::chrono::seconds kDirectLimit{20};

struct DirectSettings {
  // Trusted for https instead of the system's roots; only tests set it.
  std::optional<std::filesystem::path> ca_file;
};

// 2xx passes; 401 and 403 are TSA_AUTH_FAILED, 429 TSA_RATE_LIMITED, any
// other status (a redirect included) TSA_UNAVAILABLE.
std::expected<void, DirectTsaError> map_http_status(std::uint16_t status);

// The reply unchanged when it is a TimeStampResp of status 0 or 1 with a
// token; TSA_REJECTED for a higher status, TSA_MALFORMED otherwise.
std::expected<Bytes, DirectTsaError> validate_tsr(ByteView reply);

// POSTs a ready TimeStampReq to the URL (sent trimmed, no redirect followed)
// and checks the status and the reply's form; the URL is not judged here.
std::expected<Bytes, DirectTsaError> exchange_tsq(
    std::string_view url, Bytes tsq, const std::optional<tsa_credential::TsaCredential>& credential,
    const DirectSettings& settings);

// One exchange for SHA-256 of `data`, blocking for at most 20 seconds. The URL
// must pass tsa_config::is_valid_tsa_url and, with a credential, be https
// (TSA_BAD_URL, nothing sent); it is sent trimmed. Redirects are not
// followed, so the Authorization header never reaches another host. The
// reply must also bind the digest under its authority's own signature.
std::expected<Bytes, DirectTsaError> fetch_direct_tsr(
    std::string_view url, ByteView data,
    const std::optional<tsa_credential::TsaCredential>& credential,
    const DirectSettings& settings = {});

}  // namespace kalvex::tsa_direct
