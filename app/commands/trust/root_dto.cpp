/*
 * Turns certificate bytes into the JSON the page shows and gathers the fingerprints already
 * trusted. A listed root and a candidate share the same leading fields, built from the DER. A
 * candidate is first brought to DER and validated, then its SHA-256 is looked up among the
 * built-in anchors and the user's store. Hashes on both sides come from one helper, so they
 * compare as plain strings.
 */
#include "app/commands/trust/root_dto.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>

#include "base/base64.hpp"
#include "base/hex.hpp"
#include "base/time.hpp"
#include "core/app_dirs/paths.hpp"
#include "core/trust_store/store.hpp"
#include "core/verify/roots/builtin.hpp"
#include "core/verify/roots/cert_summary.hpp"
#include "core/verify/roots/normalize.hpp"
#include "platform/crypto/digest.hpp"

namespace kalvex::commands::trust {
namespace {

constexpr std::string_view kNoName = "(ad okunamadı)";
// Beyond this many seconds the year lies outside -9999..9999 anyway; it also
// keeps the microsecond clock from overflowing.
constexpr std::int64_t kSecondsLimit = 400'000'000'000;

std::string fingerprint(ByteView der) { return hex::encode(crypto::sha256(der)); }

Json optional_text(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}

// subject_cn, issuer_cn, not_after and sha256, the first keys of both views.
Json summary_fields(ByteView der) {
  const auto summary = verify::roots::cert_summary(der);
  Json dto;
  // A certificate whose summary cannot be read still gets a view: the placeholder name, null
  // issuer and date, and its hash, which needs only the bytes.
  dto["subject_cn"] = summary && summary->subject_cn ? *summary->subject_cn : std::string(kNoName);
  dto["issuer_cn"] = summary ? optional_text(summary->issuer_cn) : Json(nullptr);
  dto["not_after"] = summary && summary->not_after ? optional_text(format_date(*summary->not_after))
                                                   : Json(nullptr);
  dto["sha256"] = fingerprint(der);
  return dto;
}

}  // namespace

std::optional<std::string> format_date(std::int64_t unix_seconds) {
  if (unix_seconds > kSecondsLimit || unix_seconds < -kSecondsLimit) return std::nullopt;
  const time::Civil day = time::to_civil(time::Instant(std::chrono::seconds(unix_seconds)));
  // Still needed after the first limit, which lets through years up to about 14645.
  if (day.year < -9999 || day.year > 9999) return std::nullopt;
  // The sign is written apart because a width of 4 would count it: year -5 gives "-0005", where
  // {:04} alone would give "-005".
  return fmt::format("{}{:04}-{:02}-{:02}", day.year < 0 ? "-" : "", std::abs(day.year), day.month,
                     day.day);
}

Json dto_from_der(ByteView der, const std::optional<std::string>& file_name) {
  Json dto = summary_fields(der);
  dto["file_name"] = optional_text(file_name);
  return dto;
}

std::set<std::string> trusted_fingerprints() {
  std::set<std::string> out;
  for (const Bytes& der : verify::roots::all_trusted_root_ders()) out.insert(fingerprint(der));
  // Without a data directory the set holds the built-in anchors alone.
  if (const auto dir = app_dirs::extra_roots_dir()) {
    for (const auto& [name, der] : trust_store::list_extra_roots_from(*dir)) {
      out.insert(fingerprint(der));
    }
  }
  return out;
}

std::expected<Json, std::string> preview_from_raw(ByteView raw) {
  const auto der = verify::roots::normalize_to_der(raw);
  // The order matters: validation expects DER, so PEM input has to be converted first.
  if (!der || !verify::roots::is_valid_cert_der(*der)) {
    return std::unexpected(
        "Dosya geçerli bir sertifika değil. PEM (.pem/.crt) veya DER (.der/.crt) biçiminde bir "
        "X.509 sertifikası seçin.");
  }
  Json dto = summary_fields(*der);
  dto["der_b64"] = base64::encode(*der);
  // Reuses the hash summary_fields has just written. The set is built afresh on each call, so it
  // follows changes to the store.
  dto["already_trusted"] = trusted_fingerprints().contains(dto["sha256"].get<std::string>());
  return dto;
}

}  // namespace kalvex::commands::trust
