/*
 * Lists the trusted roots and adds or removes files in the user's store directory. Nothing is
 * cached between calls: the directory is looked up and read again each time. Adding decodes and
 * validates the certificate, refuses one already trusted, and only then touches the disk. Removing
 * works on one checked file name. Built-in anchors are listed but have no file here to remove.
 */
#include "app/commands/trust/store_commands.hpp"

#include <filesystem>
#include <system_error>

#include "base/atomic_write.hpp"
#include "base/base64.hpp"
#include "base/file.hpp"
#include "base/hex.hpp"
#include "core/app_dirs/paths.hpp"
#include "core/trust_store/root_file_name.hpp"
#include "core/trust_store/store.hpp"
#include "core/verify/roots/builtin.hpp"
#include "core/verify/roots/cert_summary.hpp"
#include "platform/crypto/digest.hpp"
#include "platform/log/log.hpp"

namespace kalvex::commands::trust {
namespace {

constexpr log::Logger kLog{"trust"};
constexpr std::string_view kNoDataDir = "Uygulama veri klasörü bulunamadı.";

std::unexpected<std::string> fail(std::string_view text) {
  return std::unexpected(std::string(text));
}

}  // namespace

Json trust_roots_list() {
  Json embedded = Json::array();
  for (const Bytes& der : verify::roots::all_trusted_root_ders()) {
    embedded.push_back(dto_from_der(der, std::nullopt));
  }
  Json extra = Json::array();
  // Stays null, with "extra" an empty array, when there is no data directory.
  Json extra_dir = nullptr;
  if (const auto dir = app_dirs::extra_roots_dir()) {
    for (const auto& [name, der] : trust_store::list_extra_roots_from(*dir)) {
      extra.push_back(dto_from_der(der, name));
    }
    extra_dir = dir->string();
  }
  Json list;
  list["embedded"] = std::move(embedded);
  list["extra"] = std::move(extra);
  list["extra_dir"] = std::move(extra_dir);
  return list;
}

std::expected<Json, std::string> trust_root_add(std::string_view der_b64) {
  const auto der = base64::decode(der_b64);
  if (!der) return fail("Sertifika verisi çözülemedi. Yeniden deneyin.");
  // The bytes come back from the page, so they are validated again and do not rest on the earlier
  // preview.
  if (!verify::roots::is_valid_cert_der(*der)) return fail("Geçerli bir sertifika değil.");
  const std::string sha256 = hex::encode(crypto::sha256(*der));
  // Covers both the anchors and the store. The hash must be lower-case hex over the DER, as in
  // trusted_fingerprints, or a duplicate would not match.
  if (trusted_fingerprints().contains(sha256)) {
    return fail("Bu sertifika zaten güvenilenler arasında.");
  }
  const auto dir = app_dirs::extra_roots_dir();
  if (!dir) return fail(kNoDataDir);
  // The directory is made only now, after the refusals above, so a rejected certificate does not
  // create it.
  if (!file::create_dirs(*dir, app_dirs::kDataDirMode)) {
    return fail("Sertifika klasörü oluşturulamadı.");
  }
  const auto summary = verify::roots::cert_summary(*der);
  const std::string name =
      trust_store::root_file_name(summary ? summary->subject_cn : std::nullopt, *der);
  if (!store::atomic_write(*dir / name, *der)) {
    return fail("Sertifika kaydedilemedi. Disk iznini kontrol edin.");
  }
  kLog.info("trust: extra root added ({} — {})", name, sha256.substr(0, 16));
  return dto_from_der(*der, name);
}

std::expected<void, std::string> trust_root_remove(std::string_view file_name) {
  // Checked before the join below, because joining an absolute path would discard *dir altogether.
  if (!trust_store::is_store_file_name(file_name)) return fail("Geçersiz dosya adı.");
  const auto dir = app_dirs::extra_roots_dir();
  if (!dir) return fail(kNoDataDir);
  const std::filesystem::path path = *dir / std::string(file_name);
  std::error_code error;
  // With an error code this gives false on failure instead of throwing, so a path that cannot be
  // examined is also reported as not found. A directory is refused here too.
  if (!std::filesystem::is_regular_file(path, error)) {
    return fail("Sertifika bulunamadı (kaldırılmış olabilir).");
  }
  // remove gives false both on an error and when the file has vanished since the check above.
  if (!std::filesystem::remove(path, error)) return fail("Sertifika kaldırılamadı.");
  kLog.info("trust: extra root removed ({})", file_name);
  return {};
}

}  // namespace kalvex::commands::trust
