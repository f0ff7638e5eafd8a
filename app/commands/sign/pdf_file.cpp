#include "app/commands/sign/pdf_file.hpp"

#include "base/file.hpp"
#include "base/utf8.hpp"

namespace kalvex::commands::sign {

std::expected<Bytes, std::string> read_pdf_file(const std::filesystem::path& path) {
  auto bytes = file::read_regular(path, kMaxPdfSize);
  if (bytes) return std::move(*bytes);
  const std::error_code code = bytes.error().code;
  if (code == std::errc::no_such_file_or_directory) {
    return std::unexpected("Dosya bulunamadı. Taşınmış veya silinmiş olabilir.");
  }
  if (code == std::errc::permission_denied || code == std::errc::operation_not_permitted) {
    return std::unexpected("Dosyaya erişim izni yok. Dosya izinlerini kontrol edin.");
  }
  if (code == std::errc::file_too_large) {
    return std::unexpected("Dosya çok büyük. En fazla 256 MB boyutunda PDF dosyaları açılabilir.");
  }
  return std::unexpected("Dosya okunamadı. Lütfen tekrar deneyin.");
}

std::string display_path(const std::filesystem::path& path) { return utf8::lossy(path.native()); }

}  // namespace kalvex::commands::sign
