#pragma once

#include <filesystem>

#include "base/bytes.hpp"
#include "base/io_error.hpp"

namespace kalvex::store {

// Replaces the file whole: writes a hidden temporary file beside the target
// (mode 0600, created exclusively), flushes it to stable storage, renames it
// over the target and flushes the directory. Readers see the old file or the
// new one, never a part. Missing parent directories are created first.
IoResult<void> atomic_write(const std::filesystem::path& target, ByteView bytes);

// The name of the temporary file for a target: ".<name>.tmp-<pid>-<nanoseconds>".
std::filesystem::path temporary_path_for(const std::filesystem::path& target);

}  // namespace kalvex::store
