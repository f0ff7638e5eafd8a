/*
 * Gives read-only access to a file's bytes, through a watched mapping where possible and otherwise
 * through a copy in memory. data_ tells the two apart: when it is not null, watch_ is set and this
 * object owns the range; when it is null, bytes come from read_. file_ keeps the descriptor open
 * so that intact can query the same file later.
 */
#include "base/mapped_file.hpp"

#include <sys/mman.h>

#include <utility>

namespace kalvex::file {
namespace {

bool same_time(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

IoResult<MappedFile> MappedFile::open(const std::filesystem::path& path, std::size_t max_size) {
  auto opened = open_regular(path, max_size);
  if (!opened) return std::unexpected(std::move(opened.error()));
  MappedFile file(std::move(*opened));
  const auto size = static_cast<std::size_t>(file.file_.status.st_size);
  // mmap refuses a length of zero, so a size of 0 is treated like a failed mapping and goes on to
  // read_capped.
  void* data =
      size == 0 ? MAP_FAILED : ::mmap(nullptr, size, PROT_READ, MAP_SHARED, file.file_.fd.get(), 0);
  if (data != MAP_FAILED) {
    file.watch_ = WatchedPages::watch(static_cast<const std::uint8_t*>(data), size);
    if (file.watch_) {
      file.data_ = static_cast<const std::uint8_t*>(data);
      file.size_ = size;
      return file;
    }
    ::munmap(data, size);  // unguarded, a shrinking file could end the process
  }
  auto read = read_capped(file.file_.fd.get(), max_size);
  if (!read) return std::unexpected(std::move(read.error()));
  file.read_ = std::move(*read);
  return file;
}

// Nulling data_ in the source keeps its destructor from unmapping a range that now belongs to this
// object.
MappedFile::MappedFile(MappedFile&& other) noexcept
    : file_(std::move(other.file_)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      watch_(std::move(other.watch_)),
      read_(std::move(other.read_)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    unmap();
    file_ = std::move(other.file_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    watch_ = std::move(other.watch_);
    read_ = std::move(other.read_);
  }
  return *this;
}

MappedFile::~MappedFile() { unmap(); }

void MappedFile::unmap() {
  // No longer watched before the range can be handed out again.
  watch_.reset();
  if (data_ != nullptr) ::munmap(const_cast<std::uint8_t*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
}

bool MappedFile::intact() const {
  if (data_ == nullptr) return true;
  if (watch_->lost()) return false;
  struct stat now {};
  if (::fstat(file_.fd.get(), &now) != 0) return false;
  const struct stat& then = file_.status;
  // Setting the modification time back still moves the change time, so both are compared.
  return now.st_size == then.st_size && same_time(now.st_mtim, then.st_mtim) &&
         same_time(now.st_ctim, then.st_ctim);
}

}  // namespace kalvex::file
