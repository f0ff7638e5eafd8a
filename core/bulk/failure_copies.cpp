/*
 * Keeps a copy of files that failed in a bulk run and lists them per folder. copy_failed_file
 * finds the folder, places the copy and appends to the caller's FailureRecords;
 * write_hatali_reports later reads those records and writes one list for each folder in them. A
 * copy is written in full to a temporary file before it gets its final name, so a half-written
 * copy never shows under that name.
 */
#include "core/bulk/failure_copies.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "base/atomic_write.hpp"
#include "base/file.hpp"
#include "base/utf8.hpp"
#include "core/bulk/naming.hpp"
#include "platform/log/log.hpp"

namespace kalvex::bulk::orchestrator {
namespace {

namespace fs = std::filesystem;

constexpr log::Logger kLog{"kalvex_imza_devod::bulk::orchestrator"};

// The largest file a run reads, and so the largest failure copy.
constexpr std::size_t kMaxSourceSize = std::size_t{256} << 20;
// An earlier hatalar.txt larger than this is left alone.
constexpr std::size_t kMaxListSize = std::size_t{64} << 20;
constexpr std::uint32_t kLastNumber = 9999;
constexpr std::string_view kListHeader = "dosya\thata_kodu\taçıklama\n";

// The failure folder stands next to the output root: /data/out gives /data/out_hatali. A last
// component that is not valid UTF-8 is replaced by "imzali".
fs::path mirror_failure_root(const fs::path& out_root) {
  if (!out_root.has_relative_path()) return "hatali";
  const std::string last = out_root.filename().string();
  return out_root.parent_path() / ((utf8::is_valid(last) ? last : "imzali") + "_hatali");
}

// Whether nothing, not even a dangling link, holds the name.
bool name_is_free(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

IoResult<void> write_temporary(const fs::path& temporary, ByteView bytes, mode_t mode) {
  // O_EXCL makes the open fail if the name exists, even as a link, so the bytes go only into a
  // file created here.
  const int fd =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode & 0777);
  if (fd < 0) return std::unexpected(IoError::from_errno(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved before close, which may change errno.
      const int error = errno;
      ::close(fd);
      return std::unexpected(IoError::from_errno(error));
    }
    done += static_cast<std::size_t>(n);
  }
  // The umask may have cut the mode given to open (0666 under umask 022 becomes 0644), so fchmod
  // sets it again. The fsync comes before the caller links the final name, so that name is not
  // given to data still waiting to be written.
  const bool synced = ::fchmod(fd, mode & 0777) == 0 && ::fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  if (!synced) return std::unexpected(IoError::from_errno(error));
  return {};
}

// Puts the bytes under the first free name of `folder` (the display name,
// then its numbered forms). The name is taken by a hard link, which never
// replaces anything, so a copy never lands on another file or through a link.
IoResult<fs::path> place_copy(const fs::path& folder, const std::string& name, ByteView bytes,
                              mode_t mode) {
  const fs::path temporary = store::temporary_path_for(folder / name);
  if (auto written = write_temporary(temporary, bytes, mode); !written) {
    ::unlink(temporary.c_str());
    return std::unexpected(written.error());
  }
  IoResult<fs::path> placed = std::unexpected(IoError::invalid_input("no free name"));
  // Number 1 stands for the plain name: rapor.pdf is tried first, then rapor_2.pdf, up to
  // rapor_9999.pdf.
  for (std::uint32_t n = 1; n <= kLastNumber; ++n) {
    const fs::path target = folder / (n == 1 ? name : pipeline::numbered(name, n));
    if (!name_is_free(target)) continue;
    // link decides, not the check above: if another process takes the name in between, it fails
    // with EEXIST and the loop goes on to the next number.
    if (::link(temporary.c_str(), target.c_str()) == 0) {
      placed = target;
      break;
    }
    // Other errors, such as a file system without hard links, would not go away with another
    // number, so the search stops.
    if (errno != EEXIST) {
      placed = std::unexpected(IoError::from_errno(errno));
      break;
    }
  }
  ::unlink(temporary.c_str());
  return placed;
}

std::string list_text(const fs::path& list, const std::vector<const FailureEntry*>& lines) {
  std::string text;
  if (auto earlier = file::read_regular(list, kMaxListSize)) {
    text.assign(as_text(*earlier));
    // A last line without its newline would otherwise run into the first new entry.
    if (!text.empty() && text.back() != '\n') text += '\n';
  } else {
    text = kListHeader;
  }
  for (const FailureEntry* entry : lines) {
    text += entry->line;
    text += '\n';
  }
  return text;
}

}  // namespace

// With root /in and output root /out, /in/a/x.pdf gets /out_hatali/a. A source outside the
// mirrored root falls back to "hatali" beside itself.
fs::path failure_folder(const fs::path& source, const pipeline::OutputPlacement& placement) {
  const fs::path parent = source.parent_path();
  const fs::path folder = parent.empty() ? fs::path(".") : parent;
  const auto* mirror = std::get_if<pipeline::MirroredRoot>(&placement);
  if (mirror == nullptr) return folder / "hatali";
  if (auto rest = pipeline::folder_below(folder, mirror->root)) {
    const fs::path root = mirror_failure_root(mirror->out_root);
    return rest->empty() ? root : root / *rest;
  }
  return folder / "hatali";
}

void copy_failed_file(const fs::path& source, const pipeline::OutputPlacement& placement,
                      BatchError code, FailureRecords& records) {
  const fs::path folder = failure_folder(source, placement);
  std::error_code error;
  fs::create_directories(folder, error);
  // create_directories accepts a link to an existing folder without an error, so the folder is
  // checked afterwards without following it, and a link ends the copy.
  if (!error && fs::is_symlink(fs::symlink_status(folder))) {
    error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
  }
  if (error) {
    kLog.warn("hatali klasörü açılamadı: {}", error.message());
    return;
  }
  struct stat info {};
  auto bytes = file::read_regular(source, kMaxSourceSize);
  // The read yields only the bytes; stat supplies the source's permission bits for the copy. If it
  // fails, no copy is made.
  if (bytes && ::stat(source.c_str(), &info) != 0) {
    bytes = std::unexpected(IoError::from_errno(errno));
  }
  const std::string name = file_name(source);
  auto placed = bytes ? place_copy(folder, name, *bytes, info.st_mode)
                      : IoResult<fs::path>(std::unexpected(bytes.error()));
  if (!placed) {
    kLog.warn("hatali kopyası yazılamadı: {}", display(placed.error()));
    return;
  }
  // Keeps folders free of duplicates, so that each folder's list is written once per report.
  if (std::none_of(records.folders.begin(), records.folders.end(),
                   [&](const fs::path& known) { return known == folder; })) {
    records.folders.push_back(folder);
  }
  // The line carries the source's display name, even where the copy itself got a numbered one.
  std::string line = name;
  line += '\t';
  line += bulk::code(code);
  line += '\t';
  line += reason_tr(code);
  records.entries.push_back({folder, std::move(line)});
}

// Call it once, after the last file: a second call with the same records would read back the list
// just written and append the same lines again.
void write_hatali_reports(const FailureRecords& records) {
  for (const fs::path& folder : records.folders) {
    std::vector<const FailureEntry*> lines;
    for (const FailureEntry& entry : records.entries) {
      if (entry.folder == folder) lines.push_back(&entry);
    }
    const fs::path list = folder / "hatalar.txt";
    if (auto written = store::atomic_write(list, as_bytes(list_text(list, lines))); !written) {
      kLog.warn("hatalar.txt yazılamadı: {}", display(written.error()));
    }
  }
}

}  // namespace kalvex::bulk::orchestrator
