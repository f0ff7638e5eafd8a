#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

#include "base/bytes.hpp"
#include "base/io_error.hpp"

namespace kalvex::commands::sign {

// The largest PDF the page may open or sign.
inline constexpr std::size_t kMaxPdfSize = std::size_t{256} << 20;

// A PDF read whole, its descriptor kept open, so that its bytes can later be
// copied into the output by the kernel instead of from memory.
class SourcePdf {
 public:
  SourcePdf(int fd, struct stat seen, Bytes bytes)
      : fd_(fd), seen_(seen), bytes_(std::move(bytes)) {}
  SourcePdf(SourcePdf&& other) noexcept;
  SourcePdf& operator=(SourcePdf&&) = delete;
  ~SourcePdf();

  const Bytes& bytes() const { return bytes_; }
  std::uint64_t size() const { return static_cast<std::uint64_t>(seen_.st_size); }
  Bytes take_bytes() && { return std::move(bytes_); }
  // Frees the bytes; copy_into still works.
  void release_bytes() { Bytes().swap(bytes_); }
  // Copies the file as it was read to `out_fd` at its position, in the
  // kernel; fails when the file has changed since it was read.
  IoResult<void> copy_into(int out_fd) const;

 private:
  int fd_;
  struct stat seen_;
  Bytes bytes_;
};

// Opens and reads a PDF the page named: a regular file of at most
// kMaxPdfSize bytes, opened without blocking so that a FIFO or a device never
// hangs the command. Errors are the user's texts (not found, no permission,
// too large, anything else).
std::expected<SourcePdf, std::string> open_source_pdf(const std::filesystem::path& path);

// The same, for a caller that needs only the bytes.
std::expected<Bytes, std::string> read_pdf_file(const std::filesystem::path& path);

// A path as the page shows it: its bytes as UTF-8, invalid sequences replaced.
std::string display_path(const std::filesystem::path& path);

}  // namespace kalvex::commands::sign
