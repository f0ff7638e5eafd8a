#pragma once

#include <string>
#include <string_view>

namespace kalvex::tsa_direct {

// A failed exchange with an authority reached by URL: a stable code for the
// audit log and the connection test, and a sentence for the user.
struct DirectTsaError {
  std::string_view code;  // TSA_BAD_URL, TSA_MALFORMED, TSA_UNAVAILABLE, ...
  std::string message_tr;

  static DirectTsaError make(std::string_view code, std::string_view message) {
    return {code, std::string(message)};
  }
};

inline constexpr std::string_view kBadUrl = "TSA_BAD_URL";
inline constexpr std::string_view kMalformed = "TSA_MALFORMED";
inline constexpr std::string_view kUnavailable = "TSA_UNAVAILABLE";
inline constexpr std::string_view kAuthFailed = "TSA_AUTH_FAILED";
inline constexpr std::string_view kRateLimited = "TSA_RATE_LIMITED";
inline constexpr std::string_view kRejected = "TSA_REJECTED";

}  // namespace kalvex::tsa_direct
