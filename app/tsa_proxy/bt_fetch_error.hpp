#pragma once

#include <string>
#include <string_view>

namespace kalvex::tsa_proxy {

// A failed fetch through the service's timestamp proxy: a stable code for
// the audit log and a sentence for the user.
struct BtFetchError {
  std::string_view code;  // TSA_UNAVAILABLE, TSA_BLOCKED, TSA_UNAUTHORIZED, ...
  std::string message_tr;

  static BtFetchError make(std::string_view code, std::string_view message) {
    return {code, std::string(message)};
  }
};

inline constexpr std::string_view kUnavailable = "TSA_UNAVAILABLE";
inline constexpr std::string_view kBlocked = "TSA_BLOCKED";
inline constexpr std::string_view kUnauthorized = "TSA_UNAUTHORIZED";
inline constexpr std::string_view kRateLimited = "TSA_RATE_LIMITED";
inline constexpr std::string_view kMalformed = "TSA_MALFORMED";

inline constexpr std::string_view kClientNotBuiltTr = "Zaman damgası istemcisi başlatılamadı.";
inline constexpr std::string_view kUnreachableTr = "Zaman damgası sunucusuna ulaşılamadı.";
inline constexpr std::string_view kUnauthorizedTr = "Oturum doğrulanamadı.";

}  // namespace kalvex::tsa_proxy
