#pragma once

#include <filesystem>
#include <functional>

#include "base/bytes.hpp"
#include "base/io_error.hpp"

namespace kalvex::store {

// Replaces the file whole: writes a hidden temporary file beside the target
// (mode 0600, created exclusively), flushes it to stable storage, renames it
// over the target and flushes the directory. Readers see the old file or the
// new one, never a part. Missing parent directories are created first.
IoResult<void> atomic_write(const std::filesystem::path& target, ByteView bytes);
// The same with the content written by `write` into the temporary file's
// descriptor (for content that is not all in memory).
using WriteContent = std::function<IoResult<void>(int fd)>;
IoResult<void> atomic_write(const std::filesystem::path& target, const WriteContent& write);

// Replaces a document of the user's the same way, in a directory that must
// exist: a symbolic link at `target` is resolved first and the file it names
// is replaced; a new file gets 0666 less the umask, a replaced one keeps its
// permission bits. A failure leaves any existing file whole and no temporary
// file behind. Gives the path written.
IoResult<std::filesystem::path> atomic_write_document(const std::filesystem::path& target,
                                                      ByteView bytes);
// The same with the content written by `write`.
IoResult<std::filesystem::path> atomic_write_document(const std::filesystem::path& target,
                                                      const WriteContent& write);

// The first half of atomic_write, for a caller that makes many files durable
// together: the content is in the hidden temporary file beside the target,
// not yet flushed. commit() flushes its data and renames it over the target;
// the new name is durable once the caller has flushed the directory, and one
// flush_directory serves every file renamed into it before. A StagedFile
// dropped before its commit removes its temporary file.
class StagedFile {
 public:
  // As atomic_write up to the flush: parents created, the file made 0600.
  static IoResult<StagedFile> write(const std::filesystem::path& target, const WriteContent& write);

  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&& other) noexcept;
  ~StagedFile();

  IoResult<void> commit();
  const std::filesystem::path& target() const { return target_; }
  const std::filesystem::path& temporary() const { return temporary_; }

 private:
  StagedFile(int fd, std::filesystem::path temporary, std::filesystem::path target);
  void discard();

  int fd_ = -1;
  std::filesystem::path temporary_;
  std::filesystem::path target_;
};

// Flushes a file's data and metadata to stable storage.
IoResult<void> flush_file(const std::filesystem::path& file);

// Flushes a directory's entries to stable storage. A failure is ignored: a
// directory that cannot be opened or flushed leaves its files as they are.
void flush_directory(const std::filesystem::path& dir);

// The name of the temporary file for a target: ".<name>.tmp-<pid>-<nanoseconds>".
std::filesystem::path temporary_path_for(const std::filesystem::path& target);

}  // namespace kalvex::store
