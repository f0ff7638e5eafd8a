#include "app/commands/verify/read_calm.hpp"

#include <errno.h>

#include "base/file.hpp"
#include "base/utf8.hpp"

namespace kalvex::commands::verify {

std::expected<Bytes, std::string> read_calm(const std::filesystem::path& path) {
  auto bytes = file::read_regular(path, kMaxVerifiedFileSize);
  if (bytes) return std::move(*bytes);
  switch (bytes.error().code.value()) {
    case ENOENT:
      return std::unexpected("Dosya bulunamadı. Taşınmış veya silinmiş olabilir.");
    case EACCES:
    case EPERM:
      return std::unexpected("Dosyaya erişim izni yok. Dosya izinlerini kontrol edin.");
    case EFBIG:
      return std::unexpected("Dosya çok büyük. En fazla 256 MB boyutunda dosyalar doğrulanabilir.");
    default:
      return std::unexpected("Dosya okunamadı. Lütfen tekrar deneyin.");
  }
}

std::optional<Bytes> read_folder_file(const std::filesystem::path& path) {
  auto bytes = file::read_regular(path, kMaxVerifiedFileSize);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

std::string display_name(const std::filesystem::path& path) {
  const std::filesystem::path name = path.filename();
  if (name.empty() || name == "..") return utf8::lossy(path.native());
  return utf8::lossy(name.native());
}

}  // namespace kalvex::commands::verify
