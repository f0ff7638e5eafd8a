#include "base/file.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace kalvex::file {
namespace {

// Reads until the end, or until `limit` bytes are in, whatever the file's
// size says: a procfs file states none, and a file may grow while read.
IoResult<Bytes> read_to_end(int fd, std::size_t limit = SIZE_MAX) {
  Bytes out;
  // A regular file's size sizes the buffer once (one byte more, to see the
  // end), so a large file is read straight into place instead of being
  // copied as the buffer grows.
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    out.reserve(std::min(static_cast<std::size_t>(st.st_size), limit - 1) + 1);
  }
  std::size_t used = 0;
  while (used < limit) {
    if (used == out.size()) {
      out.resize(std::min(std::max(used + 65536, out.capacity()), limit));
    }
    const ssize_t n = ::read(fd, out.data() + used, out.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(IoError::from_errno(errno));
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  out.resize(used);
  return out;
}

// EFBIG, so that callers can tell a file over the limit from other refusals.
IoError too_large(std::size_t max_size) {
  IoError error = IoError::from_errno(EFBIG);
  error.text = "larger than " + std::to_string(max_size) + " bytes";
  return error;
}

}  // namespace

IoResult<void> write_fd(int fd, ByteView bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(IoError::from_errno(errno));
    if (n == 0) return std::unexpected(IoError::from_errno(EIO));
    done += static_cast<std::size_t>(n);
  }
  return {};
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

IoResult<Bytes> read_all(const std::filesystem::path& path) {
  const UniqueFd f(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (f.get() < 0) return std::unexpected(IoError::from_errno(errno));
  return read_to_end(f.get());
}

IoResult<OpenRegular> open_regular(const std::filesystem::path& path, std::size_t max_size) {
  // Non-blocking, so that opening a FIFO does not wait for a writer.
  OpenRegular f{UniqueFd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))};
  if (f.fd.get() < 0) return std::unexpected(IoError::from_errno(errno));
  if (::fstat(f.fd.get(), &f.status) != 0) return std::unexpected(IoError::from_errno(errno));
  if (!S_ISREG(f.status.st_mode)) {
    return std::unexpected(IoError::invalid_input("not a regular file"));
  }
  if (static_cast<std::uint64_t>(f.status.st_size) > max_size) {
    return std::unexpected(too_large(max_size));
  }
  return f;
}

IoResult<Bytes> read_capped(int fd, std::size_t max_size) {
  // One byte past the cap tells a larger file from one of exactly the cap.
  auto bytes = read_to_end(fd, max_size == SIZE_MAX ? max_size : max_size + 1);
  if (bytes && bytes->size() > max_size) return std::unexpected(too_large(max_size));
  return bytes;
}

IoResult<Bytes> read_regular(const std::filesystem::path& path, std::size_t max_size) {
  auto f = open_regular(path, max_size);
  if (!f) return std::unexpected(std::move(f.error()));
  return read_capped(f->fd.get(), max_size);
}

IoResult<void> write_all(const std::filesystem::path& path, ByteView bytes, unsigned mode) {
  const UniqueFd f(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
  if (f.get() < 0) return std::unexpected(IoError::from_errno(errno));
  if (::fchmod(f.get(), mode) != 0) return std::unexpected(IoError::from_errno(errno));
  return write_fd(f.get(), bytes);
}

IoResult<void> create_dirs(const std::filesystem::path& dir, unsigned mode) {
  if (dir.empty()) return {};
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return std::unexpected(IoError::from_errno(ENOTDIR));
  }
  const std::filesystem::path parent = dir.parent_path();
  if (parent != dir) {
    if (auto made = create_dirs(parent, mode); !made) return made;
  }
  // The umask can only narrow the mode, so a 0700 request stays private.
  if (::mkdir(dir.c_str(), mode) != 0 && errno != EEXIST) {
    return std::unexpected(IoError::from_errno(errno));
  }
  return {};
}

}  // namespace kalvex::file
