#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "base/bytes.hpp"
#include "base/io_error.hpp"
#include "platform/crypto/digest.hpp"

namespace kalvex::commands::sign {

// The largest PDF the page may open or sign.
inline constexpr std::size_t kMaxPdfSize = std::size_t{256} << 20;

// A PDF read whole, its descriptor kept open, so that its bytes can later be
// copied into the output by the kernel instead of from memory. The bytes sit
// in a buffer that is never zero-filled first: for a large file, clearing
// memory that the read overwrites costs about as much as hashing it.
class SourcePdf {
 public:
  SourcePdf(int fd, struct stat seen, std::unique_ptr<std::uint8_t[]> bytes)
      : fd_(fd), seen_(seen), bytes_(std::move(bytes)) {}
  SourcePdf(SourcePdf&& other) noexcept;
  SourcePdf& operator=(SourcePdf&&) = delete;
  ~SourcePdf();

  // Empty once released.
  ByteView bytes() const { return {bytes_.get(), bytes_ ? size() : 0}; }
  std::uint64_t size() const { return static_cast<std::uint64_t>(seen_.st_size); }
  // The bytes followed by `tail`, in one new buffer.
  Bytes followed_by(ByteView tail) const;
  // Frees the bytes; copy_into still works.
  void release_bytes() { bytes_.reset(); }
  // Copies the file as it was read to `out_fd` at its position, in the
  // kernel; fails when the file has changed since it was read.
  IoResult<void> copy_into(int out_fd) const;

 private:
  int fd_;
  struct stat seen_;
  std::unique_ptr<std::uint8_t[]> bytes_;
};

// Opens and reads a PDF the page named: a regular file of at most
// kMaxPdfSize bytes, opened without blocking so that a FIFO or a device never
// hangs the command. `sha256` is fed the bytes while they are read (see
// read_hashing). Errors are the user's texts (not found, no permission, too
// large, anything else).
std::expected<SourcePdf, std::string> open_source_pdf(const std::filesystem::path& path,
                                                      crypto::Hasher& sha256);

// The same checks and texts, for a caller that needs only the bytes.
std::expected<Bytes, std::string> read_pdf_file(const std::filesystem::path& path);

// A path as the page shows it: its bytes as UTF-8, invalid sequences replaced.
std::string display_path(const std::filesystem::path& path);

}  // namespace kalvex::commands::sign
