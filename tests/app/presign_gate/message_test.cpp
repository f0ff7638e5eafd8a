/*
 * Fixes the Turkish wording for the gate's verdicts and the way a base URL is reduced to the host
 * and port to probe. Both functions are called directly, with no network involved.
 */
#include <gtest/gtest.h>

#include "app/presign_gate/reachability.hpp"
#include "app/presign_gate/verdict_message.hpp"

namespace kalvex::testing {
namespace {

using presign::PresignVerdict;
using presign_gate::verdict_message_tr;

TEST(VerdictMessage, RevocationUnavailableIsWordedByTheProbe) {
  // A valid certificate has no message at all. For unavailable revocation the three probe results,
  // offline, online and not probed, each have their own text.
  EXPECT_EQ(verdict_message_tr(PresignVerdict::Valid, true), std::nullopt);
  EXPECT_EQ(verdict_message_tr(PresignVerdict::RevocationUnavailable, false),
            "İnternet bağlantınız yok gibi görünüyor. Bağlantınızı kontrol edip tekrar deneyin.");
  EXPECT_EQ(verdict_message_tr(PresignVerdict::RevocationUnavailable, true),
            "İnternetiniz çalışıyor, ancak sertifikanızın iptal durumu ESHS servisinden şu anda "
            "doğrulanamadı. Servis geçici olarak erişilemez olabilir; kısa süre sonra tekrar "
            "deneyin.");
  EXPECT_EQ(verdict_message_tr(PresignVerdict::RevocationUnavailable, std::nullopt),
            "Sertifikanızın iptal durumu doğrulanamadı (ESHS iptal servisine ulaşılamadı). "
            "İnternet bağlantınızı kontrol edip kısa süre sonra tekrar deneyin.");
  // The probe result changes only the revocation text; an expired certificate reads the same
  // either way.
  EXPECT_EQ(verdict_message_tr(PresignVerdict::Expired, false),
            verdict_message_tr(PresignVerdict::Expired, true));
  EXPECT_EQ(verdict_message_tr(PresignVerdict::Malformed, std::nullopt),
            "Seçilen sertifika okunamadı. Farklı bir sertifika seçin veya kartınızı çıkarıp tekrar "
            "takın.");
}

TEST(ProbeTarget, TakesHostAndPortOfTheBaseUrl) {
  struct Case {
    std::string_view url;
    std::optional<std::string> target;
  };
  // Path and trailing slashes are dropped, the port defaults to 443, and IPv6 hosts lose their
  // brackets. The last four give no target: two lack a host, one port is not a number, and 70000
  // is above 65535.
  const Case cases[] = {
      {"https://api.example", "api.example:443"},
      {"https://api.example/", "api.example:443"},
      {"https://127.0.0.1:8443//", "127.0.0.1:8443"},
      {"https://[::1]:9/x", "::1:9"},
      {"https://[::1]", "::1:443"},
      {"https://", std::nullopt},
      {"https://:443", std::nullopt},
      {"https://api.example:x", std::nullopt},
      {"https://api.example:70000", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto target = presign_gate::probe_target(c.url);
    // Joined to text only for the comparison: "::1:9" means host ::1 and port 9.
    EXPECT_EQ(
        target ? std::optional(target->host + ":" + std::to_string(target->port)) : std::nullopt,
        c.target)
        << c.url;
  }
}

}  // namespace
}  // namespace kalvex::testing
