#include "base/atomic_write.hpp"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>

#include "base/file.hpp"
#include "base/utf8.hpp"

namespace kalvex::store {
namespace {

IoResult<void> full_flush(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return std::unexpected(IoError::from_errno(errno));
  }
  return {};
}

void flush_directory(const std::filesystem::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)full_flush(fd);
  ::close(fd);
}

}  // namespace

std::filesystem::path temporary_path_for(const std::filesystem::path& target) {
  std::string name = target.filename().string();
  if (name.empty() || !utf8::is_valid(name)) name = "record";
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const long long nanos = std::max<long long>(
      0, std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count());
  return target.parent_path() /
         ("." + name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(nanos));
}

IoResult<void> atomic_write(const std::filesystem::path& target, ByteView bytes) {
  const std::filesystem::path parent = target.parent_path();
  if (parent.empty()) return std::unexpected(IoError::invalid_input("path has no parent"));
  if (auto made = file::create_dirs(parent, 0777); !made) return made;

  const std::filesystem::path temporary = temporary_path_for(target);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(IoError::from_errno(errno));
  auto written = file::write_fd(fd, bytes);
  if (written) written = full_flush(fd);
  ::close(fd);
  if (!written) {
    ::unlink(temporary.c_str());
    return written;
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    return std::unexpected(IoError::from_errno(errno));
  }
  flush_directory(parent);
  return {};
}

}  // namespace kalvex::store
