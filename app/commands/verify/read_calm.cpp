/*
 * Maps files for the verify commands, turning failures into a text or into none, and derives the
 * name a file is shown under.
 */
#include "app/commands/verify/read_calm.hpp"

#include <errno.h>

#include "base/utf8.hpp"

namespace kalvex::commands::verify {

std::expected<file::MappedFile, std::string> read_calm(const std::filesystem::path& path) {
  auto mapped = file::MappedFile::open(path, kMaxVerifiedFileSize);
  if (mapped) return std::move(*mapped);
  switch (mapped.error().code.value()) {
    case ENOENT:
      return std::unexpected("Dosya bulunamadı. Taşınmış veya silinmiş olabilir.");
    case EACCES:
    case EPERM:
      return std::unexpected("Dosyaya erişim izni yok. Dosya izinlerini kontrol edin.");
    // The limit is written out in this text, so it has to change together with
    // kMaxVerifiedFileSize, which is 256 << 20 or 268435456 bytes.
    case EFBIG:
      return std::unexpected("Dosya çok büyük. En fazla 256 MB boyutunda dosyalar doğrulanabilir.");
    default:
      return std::unexpected(std::string(kCannotRead));
  }
}

std::optional<file::MappedFile> read_folder_file(const std::filesystem::path& path) {
  auto mapped = file::MappedFile::open(path, kMaxVerifiedFileSize);
  if (!mapped) return std::nullopt;
  return std::move(*mapped);
}

std::string display_name(const std::filesystem::path& path) {
  const std::filesystem::path name = path.filename();
  // filename() is also empty for a path that ends in a slash, so "docs/" is shown whole, while
  // "docs/a.pdf" gives "a.pdf".
  if (name.empty() || name == "..") return utf8::lossy(path.native());
  return utf8::lossy(name.native());
}

}  // namespace kalvex::commands::verify
