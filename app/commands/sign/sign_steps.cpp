/*
 * Holds the checks made before a signature, the step that prepares the bytes to be signed, and the
 * name of the signed copy. The two checks answer an empty success or the Turkish sentence for the
 * user, so their error can be shown as it stands. Preparation keeps the engine's own error type,
 * which pades_error_tr logs in detail and turns into such a sentence. Nothing is stored between
 * calls.
 */
#include "app/commands/sign/sign_steps.hpp"

#include <fmt/format.h>

#include "base/hex.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "core/pades/appearance_drawing.hpp"
#include "platform/log/log.hpp"

namespace kalvex::commands::sign {
namespace {

constexpr log::Logger kLog{"kalvex_imza_devod::commands::sign"};

// Folds only A to Z, so bytes of multi-byte UTF-8 characters compare unchanged and the locale
// plays no part: "AB3F" equals "ab3f".
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool blank(std::string_view text) {
  return text.find_first_not_of(" \t\n\v\f\r") == std::string_view::npos;
}

}  // namespace

std::expected<void, std::string> ensure_logged_in(bool logged_in) {
  if (!logged_in) return std::unexpected("İmzalamak için lütfen önce giriş yapın.");
  return {};
}

std::expected<void, std::string> verify_document_unchanged(
    ByteView sha256, const std::optional<std::string>& expected_sha256) {
  if (!expected_sha256) return {};
  const std::string actual = hex::encode(sha256);
  // Only an absent text skips the check. One that is present but blank trims to nothing, differs
  // in length from the hex digest and is refused.
  if (!equal_ignoring_ascii_case(actual, text::trim(*expected_sha256))) {
    return std::unexpected(
        "Belge açıldıktan sonra değişmiş. Lütfen dosyayı yeniden açıp tekrar imzalayın.");
  }
  return {};
}

std::string pades_error_tr(const pades::PadesError& error) {
  kLog.error(fmt::format("pades engine error: {}", pades::display(error)));
  switch (error.kind) {
    case pades::PadesErrorKind::Pdf:
      return "PDF imzaya hazırlanamadı. Dosya bozuk veya desteklenmiyor olabilir.";
    case pades::PadesErrorKind::Cms:
      return "İmza paketi oluşturulamadı. Lütfen tekrar deneyin.";
    case pades::PadesErrorKind::Sign:
      return "İmza işlemi tamamlanamadı. Lütfen tekrar deneyin.";
    case pades::PadesErrorKind::ContentSizeInsufficient:
      return "İmza verisi ayrılan alana sığmadı. Lütfen tekrar deneyin.";
  }
  // The switch has no default, so a kind without a case of its own leaves it and gets this
  // sentence.
  return "Bu imza türü henüz desteklenmiyor.";
}

pades::Result<pades::Tbs> prepare_for_sign(
    ByteView pdf, crypto::Hasher pdf_hash, std::optional<incremental::RawTitleScan> raw_titles,
    std::optional<appearance::raster::Canvas> canvas, const pades::PlacementInput& field,
    const appearance::ResolvedAppearance& resolved, ByteView signer_der,
    const std::vector<Bytes>& chain, const pades::SigningTime& signing_time, bool want_timestamp) {
  return pades::prepare_appended_tbs(pdf, std::move(pdf_hash), field,
                                     pades::appearance_drawer(resolved, std::move(canvas)),
                                     signer_der, chain, signing_time, want_timestamp, raw_titles);
}

std::string default_output_name(const std::filesystem::path& source) {
  std::string name = source.filename().native();
  if (name.empty() || !utf8::is_valid(name)) name = "belge.pdf";
  // stem() drops only the last extension: "teklif.v2.pdf" gives "teklif.v2" and so
  // "teklif.v2_imzali.pdf".
  const std::string stem = std::filesystem::path(name).stem().native();
  const std::string chosen = stem.empty() || !utf8::is_valid(stem) || blank(stem) ? "belge" : stem;
  return chosen + "_imzali.pdf";
}

}  // namespace kalvex::commands::sign
