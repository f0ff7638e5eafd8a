#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <utility>

#include "base/bytes.hpp"
#include "base/io_error.hpp"

namespace kalvex::file {

// Reads the whole file.
IoResult<Bytes> read_all(const std::filesystem::path& path);

// Reads a regular file (links followed) of at most `max_size` bytes; anything
// else (a directory, a FIFO, a device, a larger file) is an error without
// waiting on it; a larger file's error code is EFBIG.
IoResult<Bytes> read_regular(const std::filesystem::path& path, std::size_t max_size);

// A descriptor that closes itself.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();
  int get() const { return fd_; }

 private:
  int fd_;
};

// A regular file open for reading, with its status when it was opened.
struct OpenRegular {
  UniqueFd fd;
  struct stat status {};
};

// Opens what read_regular reads, refusing what it refuses.
IoResult<OpenRegular> open_regular(const std::filesystem::path& path, std::size_t max_size);

// Reads an open descriptor to its end, as read_regular reads its file.
IoResult<Bytes> read_capped(int fd, std::size_t max_size);

// Writes the whole file in place (created with `mode` when missing, truncated
// when present); the mode of an existing file is set to `mode` too.
IoResult<void> write_all(const std::filesystem::path& path, ByteView bytes, unsigned mode = 0644);

// Writes every byte to an open descriptor, retrying short and interrupted writes.
IoResult<void> write_fd(int fd, ByteView bytes);

// Creates the directory and its missing parents; a directory this call creates
// gets `mode` (parents too), an existing one is left as it is.
IoResult<void> create_dirs(const std::filesystem::path& dir, unsigned mode = 0755);

}  // namespace kalvex::file
