#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <optional>

#include "base/bytes.hpp"
#include "base/file.hpp"
#include "base/io_error.hpp"
#include "base/mapped_pages.hpp"

namespace kalvex::file {

// A file mapped read-only, so that a large file is read from the page cache
// where it is used instead of being copied whole into memory first. A file
// that shrinks while mapped reads as zeros past its new end (never a bus
// error); `intact` tells afterwards whether the bytes were the file's.
class MappedFile {
 public:
  // Maps what read_regular reads, refusing what it refuses. A file that
  // states no size (procfs files do, whatever they hold), that its file
  // system cannot map, or that finds no slot to be watched in is read into
  // memory instead.
  static IoResult<MappedFile> open(const std::filesystem::path& path, std::size_t max_size);

  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  ByteView bytes() const { return data_ != nullptr ? ByteView(data_, size_) : ByteView(read_); }

  // Whether every byte read so far was the file's as it was when opened: no
  // page was lost to the file shrinking, and its size and modification and
  // change times are still those of the opening. Asked after the last use;
  // a file read into memory always is.
  bool intact() const;

 private:
  explicit MappedFile(OpenRegular opened) : file_(std::move(opened)) {}
  void unmap();

  OpenRegular file_;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::optional<WatchedPages> watch_;
  Bytes read_;  // the file when it was read instead of mapped
};

}  // namespace kalvex::file
