/*
 * Replaces files by filling a temporary sibling, flushing it and renaming it over the target. The
 * one-shot functions run all of that through write_and_rename, while StagedFile stops after the
 * content is written and leaves the flush and rename to commit(). Both start from write_temporary,
 * which hands an open descriptor to its caller. Whoever holds that descriptor must close it, and
 * must unlink the temporary file unless the rename succeeded.
 */
#include "base/atomic_write.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <utility>

#include "base/file.hpp"
#include "base/utf8.hpp"

namespace kalvex::store {
namespace {

IoResult<void> full_flush(int fd) {
  // A signal can interrupt the flush with EINTR, which says nothing about the disk, so only other
  // errors are reported.
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return std::unexpected(IoError::from_errno(errno));
  }
  return {};
}

// Unlike fsync, fdatasync may leave out metadata that is not needed to read the content back, such
// as timestamps; a changed file size is still flushed.
IoResult<void> data_flush(int fd) {
  while (::fdatasync(fd) != 0) {
    if (errno != EINTR) return std::unexpected(IoError::from_errno(errno));
  }
  return {};
}

// Creates the temporary file (with `create_mode`, the umask applying, then set
// to `exact_mode` when given) and writes it. Gives its open descriptor; no
// temporary file outlives a failure.
IoResult<int> write_temporary(const std::filesystem::path& temporary, const WriteContent& write,
                              unsigned create_mode, std::optional<unsigned> exact_mode) {
  // O_EXCL makes an existing name, even a symbolic link, fail with EEXIST, so the unlink on
  // failure below can only concern a file created here.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, create_mode);
  if (fd < 0) return std::unexpected(IoError::from_errno(errno));
  IoResult<void> written;
  // fchmod ignores the umask, so the file gets exactly this mode, and gets it before any content
  // is in it.
  if (exact_mode && ::fchmod(fd, *exact_mode) != 0) {
    written = std::unexpected(IoError::from_errno(errno));
  }
  // `write` must leave the descriptor open, since it is closed here on failure and flushed by the
  // callers on success.
  if (written) written = write(fd);
  if (!written) {
    ::close(fd);
    ::unlink(temporary.c_str());
    return std::unexpected(std::move(written.error()));
  }
  return fd;
}

// Writes the temporary file, flushes it and renames it over the target. No
// temporary file outlives a failure.
IoResult<void> write_and_rename(const std::filesystem::path& target, const WriteContent& write,
                                unsigned create_mode, std::optional<unsigned> exact_mode) {
  const std::filesystem::path temporary = temporary_path_for(target);
  const auto fd = write_temporary(temporary, write, create_mode, exact_mode);
  if (!fd) return std::unexpected(fd.error());
  // The flush comes before the rename; otherwise a crash could leave the target's name on a file
  // whose content never reached the disk.
  IoResult<void> written = full_flush(*fd);
  ::close(*fd);
  if (written && ::rename(temporary.c_str(), target.c_str()) != 0) {
    written = std::unexpected(IoError::from_errno(errno));
  }
  if (!written) {
    ::unlink(temporary.c_str());
    return written;
  }
  // By now the new file is already in place, so the directory flush does not affect the result.
  flush_directory(target.parent_path());
  return {};
}

}  // namespace

IoResult<void> flush_file(const std::filesystem::path& file) {
  const file::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::unexpected(IoError::from_errno(errno));
  return full_flush(fd.get());
}

void flush_directory(const std::filesystem::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)full_flush(fd);
  ::close(fd);
}

std::filesystem::path temporary_path_for(const std::filesystem::path& target) {
  std::string name = target.filename().string();
  // An empty or non-UTF-8 name is replaced by "record". Target "a/b.json" with pid 42 at 7
  // nanoseconds gives "a/.b.json.tmp-42-7"; the shared directory matters because rename cannot
  // cross file systems.
  if (name.empty() || !utf8::is_valid(name)) name = "record";
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const long long nanos = std::max<long long>(
      0, std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count());
  return target.parent_path() /
         ("." + name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(nanos));
}

IoResult<void> atomic_write(const std::filesystem::path& target, ByteView bytes) {
  return atomic_write(target, [bytes](int fd) { return file::write_fd(fd, bytes); });
}

IoResult<void> atomic_write(const std::filesystem::path& target, const WriteContent& write) {
  const std::filesystem::path parent = target.parent_path();
  // A bare name such as "b.json" has an empty parent and is refused; "./b.json" is accepted.
  if (parent.empty()) return std::unexpected(IoError::invalid_input("path has no parent"));
  if (auto made = file::create_dirs(parent, 0777); !made) return made;
  return write_and_rename(target, write, 0600, std::nullopt);
}

IoResult<StagedFile> StagedFile::write(const std::filesystem::path& target,
                                       const WriteContent& write) {
  const std::filesystem::path parent = target.parent_path();
  if (parent.empty()) return std::unexpected(IoError::invalid_input("path has no parent"));
  if (auto made = file::create_dirs(parent, 0777); !made) return std::unexpected(made.error());
  std::filesystem::path temporary = temporary_path_for(target);
  const auto fd = write_temporary(temporary, write, 0600, std::nullopt);
  if (!fd) return std::unexpected(fd.error());
  // From here the StagedFile owns both the descriptor and the temporary file.
  return StagedFile(*fd, std::move(temporary), target);
}

StagedFile::StagedFile(int fd, std::filesystem::path temporary, std::filesystem::path target)
    : fd_(fd), temporary_(std::move(temporary)), target_(std::move(target)) {}

// A negative fd_ means nothing is staged, so the moved-from object's destructor removes nothing.
StagedFile::StagedFile(StagedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      temporary_(std::move(other.temporary_)),
      target_(std::move(other.target_)) {}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
  if (this != &other) {
    // The file staged here so far is dropped first, or its descriptor and temporary file would be
    // left behind.
    discard();
    fd_ = std::exchange(other.fd_, -1);
    temporary_ = std::move(other.temporary_);
    target_ = std::move(other.target_);
  }
  return *this;
}

StagedFile::~StagedFile() { discard(); }

void StagedFile::discard() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(temporary_.c_str());
  fd_ = -1;
}

IoResult<void> StagedFile::commit() {
  if (fd_ < 0) return std::unexpected(IoError::invalid_input("nothing staged"));
  // The data must be on disk before the rename makes it visible under the target's name.
  IoResult<void> committed = data_flush(fd_);
  if (committed && ::rename(temporary_.c_str(), target_.c_str()) != 0) {
    committed = std::unexpected(IoError::from_errno(errno));
  }
  if (!committed) {
    discard();
    return committed;
  }
  ::close(fd_);
  // Keeps the destructor from closing the descriptor again, and makes a second commit() fail with
  // "nothing staged".
  fd_ = -1;
  return {};
}

IoResult<std::filesystem::path> atomic_write_document(const std::filesystem::path& target,
                                                      ByteView bytes) {
  return atomic_write_document(target, [bytes](int fd) { return file::write_fd(fd, bytes); });
}

IoResult<std::filesystem::path> atomic_write_document(const std::filesystem::path& target,
                                                      const WriteContent& write) {
  std::error_code error;
  std::filesystem::path resolved = target;
  // Renaming over a symbolic link would replace the link itself, so the path is resolved first.
  if (std::filesystem::is_symlink(target, error)) {
    resolved = std::filesystem::weakly_canonical(target, error);
    if (error) return std::unexpected(IoError::from_code(error));
  }
  if (resolved.parent_path().empty()) {
    return std::unexpected(IoError::invalid_input("path has no parent"));
  }
  struct stat existing {};
  std::optional<unsigned> keep_mode;
  // The mask drops the file type bits: 0100640 becomes 0640. If stat fails, keep_mode stays empty
  // and the new file's mode comes from 0666 and the umask.
  if (::stat(resolved.c_str(), &existing) == 0) keep_mode = existing.st_mode & 07777;
  auto written = write_and_rename(resolved, write, 0666, keep_mode);
  if (!written) return std::unexpected(std::move(written.error()));
  return resolved;
}

}  // namespace kalvex::store
