#include "app/commands/sign/pdf_file.hpp"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "app/commands/sign/hashed_read.hpp"
#include "base/utf8.hpp"

namespace kalvex::commands::sign {
namespace {

std::string read_error_text(int error_number) {
  switch (error_number) {
    case ENOENT:
      return "Dosya bulunamadı. Taşınmış veya silinmiş olabilir.";
    case EACCES:
    case EPERM:
      return "Dosyaya erişim izni yok. Dosya izinlerini kontrol edin.";
    case EFBIG:
      return "Dosya çok büyük. En fazla 256 MB boyutunda PDF dosyaları açılabilir.";
    default:
      return "Dosya okunamadı. Lütfen tekrar deneyin.";
  }
}

// The piece of the source copied before its writeback is started.
constexpr std::uint64_t kCopyPiece = 4 << 20;

bool same_file_state(const struct stat& a, const struct stat& b) {
  return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ino == b.st_ino;
}

}  // namespace

SourcePdf::SourcePdf(SourcePdf&& other) noexcept
    : fd_(other.fd_), seen_(other.seen_), bytes_(std::move(other.bytes_)) {
  other.fd_ = -1;
}

SourcePdf::~SourcePdf() {
  if (fd_ >= 0) ::close(fd_);
}

IoResult<void> SourcePdf::copy_into(int out_fd) const {
  const off_t start = ::lseek(out_fd, 0, SEEK_CUR);
  if (start < 0) return std::unexpected(IoError::from_errno(errno));
  off_t from = 0;
  std::uint64_t left = size();
  while (left > 0) {
    const ssize_t n = ::copy_file_range(fd_, &from, out_fd, nullptr, std::min(left, kCopyPiece), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(IoError::from_errno(errno));
    if (n == 0) return std::unexpected(IoError::from_errno(EIO));
    // Each piece starts on its way to the disk while the next is copied, so
    // the flush that makes the saved file durable finds little left to do.
    // Only a hint: the flush still waits for every byte.
    (void)::sync_file_range(out_fd, start + from - n, n, SYNC_FILE_RANGE_WRITE);
    left -= static_cast<std::uint64_t>(n);
  }
  // A file changed in place while the signature was made would give an
  // output whose first revision is not the one that was signed.
  struct stat now {};
  if (::fstat(fd_, &now) != 0) return std::unexpected(IoError::from_errno(errno));
  if (!same_file_state(now, seen_)) {
    return std::unexpected(IoError::invalid_data("the source changed while it was signed"));
  }
  return {};
}

Bytes SourcePdf::followed_by(ByteView tail) const {
  const ByteView head = bytes();
  Bytes joined;
  joined.reserve(head.size() + tail.size());
  joined.insert(joined.end(), head.begin(), head.end());
  joined.insert(joined.end(), tail.begin(), tail.end());
  return joined;
}

namespace {

// An open descriptor of a file that passed the checks, and its state.
struct CheckedFile {
  int fd;
  struct stat seen;
};

std::expected<CheckedFile, std::string> open_checked(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::unexpected(read_error_text(errno));
  struct stat seen {};
  if (::fstat(fd, &seen) != 0) {
    const int error = errno;
    ::close(fd);
    return std::unexpected(read_error_text(error));
  }
  const int refusal = !S_ISREG(seen.st_mode)                                   ? EINVAL
                      : static_cast<std::uint64_t>(seen.st_size) > kMaxPdfSize ? EFBIG
                                                                               : 0;
  if (refusal != 0) {
    ::close(fd);
    return std::unexpected(read_error_text(refusal));
  }
  return CheckedFile{fd, seen};
}

}  // namespace

std::expected<SourcePdf, std::string> open_source_pdf(const std::filesystem::path& path,
                                                      crypto::Hasher& sha256) {
  auto file = open_checked(path);
  if (!file) return std::unexpected(std::move(file.error()));
  const auto size = static_cast<std::size_t>(file->seen.st_size);
  // Left uninitialised on purpose: the read fills every byte.
  std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[size]);
  if (auto read = read_hashing(file->fd, {bytes.get(), size}, sha256); !read) {
    ::close(file->fd);
    return std::unexpected(read_error_text(read.error().code.value()));
  }
  return SourcePdf(file->fd, file->seen, std::move(bytes));
}

std::expected<Bytes, std::string> read_pdf_file(const std::filesystem::path& path) {
  auto file = open_checked(path);
  if (!file) return std::unexpected(std::move(file.error()));
  Bytes bytes(static_cast<std::size_t>(file->seen.st_size));
  auto read = read_exactly(file->fd, bytes);
  ::close(file->fd);
  if (!read) return std::unexpected(read_error_text(read.error().code.value()));
  return bytes;
}

std::string display_path(const std::filesystem::path& path) { return utf8::lossy(path.native()); }

}  // namespace kalvex::commands::sign
