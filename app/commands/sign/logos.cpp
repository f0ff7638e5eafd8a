/*
 * Keeps signature pictures as PNG files named by the SHA-256 of their content and reads them back
 * when an appearance is drawn. Storing decodes and checks the bytes before it touches the disk;
 * loading resolves the reference first and reads the file only when its folder and name pass. Both
 * sides use the same size limit and PNG signature test. resolve_with_pictures loads the logo once
 * and lets it serve as emblem, as image, or as both.
 */
#include "app/commands/sign/logos.hpp"

#include <algorithm>
#include <array>

#include "app/commands/sign/pdf_file.hpp"
#include "base/atomic_write.hpp"
#include "base/base64.hpp"
#include "base/file.hpp"
#include "base/hex.hpp"
#include "core/app_dirs/paths.hpp"
#include "core/appearance/emblem.hpp"
#include "core/templates/ids.hpp"
#include "platform/crypto/digest.hpp"

namespace kalvex::commands::sign {
namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 0x50, 0x4E, 0x47,
                                                       0x0D, 0x0A, 0x1A, 0x0A};

bool is_png(ByteView bytes) {
  // The size test must come first, since first() needs at least that many bytes. Only the eight
  // leading bytes are compared; the rest of the image is not examined here.
  return bytes.size() >= kPngSignature.size() &&
         std::ranges::equal(bytes.first(kPngSignature.size()), kPngSignature);
}

std::string sha256_hex(ByteView bytes) { return hex::encode(crypto::sha256(bytes)); }

// A SHA-256 digest is 32 bytes, so its hex form has 64 digits. Uppercase A to F is refused.
bool is_lower_hex_name(std::string_view stem) {
  return stem.size() == 64 && std::ranges::all_of(stem, [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// True when `file` lies directly in `dir` (both resolved) with a name that
// `stem_ok` accepts before ".png".
bool named_in(const std::filesystem::path& file, const std::filesystem::path& dir,
              bool (*stem_ok)(std::string_view)) {
  std::error_code error;
  const auto resolved_dir = std::filesystem::canonical(dir, error);
  // A folder that does not exist cannot be resolved, so it refuses every file. Comparing the
  // parent for equality also refuses files in subfolders.
  if (error || file.parent_path() != resolved_dir) return false;
  const std::string name = file.filename().string();
  // The suffix test runs first, so the subtraction cannot wrap below zero. A file called just
  // ".png" hands stem_ok an empty stem.
  return name.ends_with(".png") && stem_ok(std::string_view(name).substr(0, name.size() - 4));
}

bool is_asset_stem(std::string_view stem) { return templates::ids::is_safe_id(stem); }

}  // namespace

std::expected<std::string, std::string> store_signature_logo(std::string_view png_base64) {
  const auto bytes = base64::decode(png_base64);
  if (!bytes) return std::unexpected("Görsel çözümlenemedi.");
  if (bytes->size() > kMaxLogoSize) {
    return std::unexpected("Görsel çok büyük. Daha küçük bir dosya seçin.");
  }
  if (!is_png(*bytes)) {
    return std::unexpected("Görsel işlenemedi. Lütfen bir PNG veya JPG görsel seçin.");
  }
  const auto data_dir = app_dirs::app_data_dir();
  if (!data_dir) return std::unexpected("Uygulama veri klasörü bulunamadı.");
  const std::filesystem::path dir = *data_dir / "logos";
  if (!file::create_dirs(dir, 0777)) return std::unexpected("Görsel kaydedilemedi.");
  const std::string name = sha256_hex(*bytes);
  const std::filesystem::path path = dir / (name + ".png");
  // Equal content gives the same name, so a file that matches its name is
  // the same image; one that does not is what a torn write left.
  const auto existing = file::read_regular(path, kMaxLogoSize);
  // A missing or unreadable file and a hash mismatch both lead to a write; a match leaves the disk
  // untouched.
  if (!existing || sha256_hex(*existing) != name) {
    if (!store::atomic_write_document(path, *bytes))
      return std::unexpected("Görsel kaydedilemedi.");
  }
  return display_path(path);
}

std::optional<Bytes> load_user_logo(const std::optional<std::string>& image_ref) {
  if (!image_ref) return std::nullopt;
  const auto data_dir = app_dirs::app_data_dir();
  if (!data_dir) return std::nullopt;
  std::error_code error;
  const auto file = std::filesystem::canonical(*image_ref, error);
  if (error) return std::nullopt;
  // The check sees the canonical path, so a link placed in either folder is judged by where its
  // target lies.
  if (!named_in(file, *data_dir / "logos", is_lower_hex_name) &&
      !named_in(file, *data_dir / "assets", is_asset_stem)) {
    return std::nullopt;
  }
  auto bytes = file::read_regular(file, kMaxLogoSize);
  if (!bytes || !is_png(*bytes)) return std::nullopt;
  return std::move(*bytes);
}

Bytes stamp_emblem_png() { return appearance::emblem_png(); }

void apply_user_logo(appearance::ResolvedAppearance& resolved, std::optional<Bytes> logo) {
  if (resolved.image_ref && !resolved.image_bytes && logo) resolved.image_bytes = std::move(logo);
}

appearance::ResolvedAppearance resolve_with_pictures(const appearance::AppearancePolicy& policy,
                                                     const appearance::CertView& signer,
                                                     const appearance::SigningTime& time) {
  std::optional<Bytes> logo = load_user_logo(policy.image_ref);
  std::optional<Bytes> emblem;
  // The logo is copied here, not moved, because apply_user_logo may still need it below. Without
  // show_emblem the emblem stays empty, yet the logo can still become the image.
  if (policy.show_emblem) emblem = logo ? *logo : stamp_emblem_png();
  auto resolved = appearance::resolve_or_default(policy, signer, time, std::move(emblem));
  apply_user_logo(resolved, std::move(logo));
  return resolved;
}

}  // namespace kalvex::commands::sign
