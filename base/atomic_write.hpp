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

// The name of the temporary file for a target: ".<name>.tmp-<pid>-<nanoseconds>".
std::filesystem::path temporary_path_for(const std::filesystem::path& target);

}  // namespace kalvex::store
