/*
 * Turns the result of one handled file into its audit entry and its report row. Signed and skipped
 * rows both start from row_for(), which fills the columns they share; a signed row then adds the
 * signer, the output and the timing, while a skipped one leaves those at CsvRow's defaults.
 */
#include "app/bulk/file_records.hpp"

#include "app/commands/audit/audit_event.hpp"
#include "base/utf8.hpp"
#include "core/bulk/naming.hpp"

namespace kalvex::bulk::orchestrator {
namespace {

CsvRow row_for(std::uint64_t sira, const std::filesystem::path& source, std::string role_name,
               std::string_view durum) {
  CsvRow row;
  row.sira = sira;
  row.dosya_adi = file_name(source);
  row.kaynak_yolu = utf8::lossy(source.native());
  row.durum = durum;
  row.rol = std::move(role_name);
  return row;
}

}  // namespace

void audit_file(bool success, const std::filesystem::path& source, std::string_view thumbprint,
                std::string_view role_name, std::string_view level,
                std::optional<std::string_view> code) {
  // The level and the role name go on in the opposite order to this function's own parameters.
  // Both are string views, so the compiler would not notice them being swapped.
  commands::audit_event(audit::AuditAction::SignPdf, success, code, source, thumbprint, level,
                        role_name);
}

CsvRow row_signed(std::uint64_t sira, const std::filesystem::path& source, std::string role_name,
                  const appearance::CertView& signer, const FileSigned& signed_file) {
  CsvRow row = row_for(sira, source, std::move(role_name), "BAŞARILI");
  row.imzaci = signer.name;
  row.esys = signer.eshs_issuer;
  row.cikti_yolu = utf8::lossy(signed_file.output.native());
  row.imza_zamani = signed_file.signed_at;
  row.seviye = signed_file.level;
  row.sure_ms = signed_file.took_ms;
  return row;
}

CsvRow row_skipped(std::uint64_t sira, const std::filesystem::path& source, std::string role_name) {
  return row_for(sira, source, std::move(role_name), "ATLANDI");
}

}  // namespace kalvex::bulk::orchestrator
