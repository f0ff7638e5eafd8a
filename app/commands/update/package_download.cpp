/*
 * Streams a package into a temporary file beside its target, hashing each piece and reporting
 * progress as it arrives. The returned object owns that file: its destructor deletes it until
 * put_in_place has renamed it over the target. Callers check the digest between the two steps,
 * since nothing here judges the content.
 */
#include "app/commands/update/package_download.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <utility>

#include "base/atomic_write.hpp"
#include "base/io_error.hpp"
#include "platform/crypto/digest.hpp"
#include "platform/http/download.hpp"

namespace kalvex::commands::update {
namespace {

using namespace std::chrono_literals;

http::Options package_options(const UpdaterConfig& config, std::uint64_t limit) {
  http::Options options;
  options.user_agent = "kalvex-vivu-vevar/" + config.running_version;
  options.connect_timeout = 30s;
  // The stall limit is what ends a dead transfer; this only bounds one that
  // trickles on for a whole day.
  options.total_timeout = 24h;
  options.stall_timeout = 60s;
  options.max_body_bytes = static_cast<std::size_t>(limit);
  options.max_redirects = 5;
  options.https_only = true;
  options.ca_file = config.ca_file;
  return options;
}

// Reads the global errno, so it must run straight after the failed call, before anything else can
// overwrite it.
std::string errno_text() { return IoError::from_errno(errno).text; }

}  // namespace

std::expected<StagedPackage, std::string> StagedPackage::download(
    const UpdaterConfig& config, const std::string& url, const std::filesystem::path& target,
    const ProgressSink& on_progress, std::uint64_t limit) {
  StagedPackage staged(store::temporary_path_for(target), target);
  // O_EXCL makes this fail when the name already exists, so a file someone else made is neither
  // written to nor removed later.
  const int fd = ::open(staged.file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    const std::string failure = errno_text();
    staged.file_.clear();  // not ours to remove
    return std::unexpected(failure);
  }
  ::close(fd);

  // From here on an early return destroys `staged`, which unlinks the temporary file.
  const auto client = http::Client::create(package_options(config, limit));
  if (!client) return std::unexpected(client.error().text);
  crypto::Hasher hasher(crypto::DigestAlgorithm::Blake2b512);
  kalvex::update::DownloadProgress progress;
  const auto tell = [&](const std::optional<kalvex::update::ProgressReport>& report) {
    if (report) on_progress(*report);
  };
  const auto downloaded = http::download_to_file(
      *client, url, staged.file_, [&](ByteView piece, std::optional<std::uint64_t> announced) {
        // The hash takes the pieces in the order they arrive, so no second read of the file is
        // needed.
        hasher.update(piece);
        tell(progress.add(piece.size(), announced));
        return true;
      });
  if (!downloaded) return std::unexpected(downloaded.error());
  // Reached only after a complete download, so a failed one gets no final report.
  tell(progress.finish());
  staged.digest_ = hasher.finish();
  staged.size_ = downloaded->size;
  return staged;
}

// A moved-from path has no guaranteed value, so file_ is exchanged for an empty one. Otherwise
// both destructors could unlink the same file.
StagedPackage::StagedPackage(StagedPackage&& other) noexcept
    : file_(std::exchange(other.file_, {})),
      target_(std::move(other.target_)),
      digest_(std::move(other.digest_)),
      size_(other.size_) {}

StagedPackage::~StagedPackage() {
  if (!file_.empty()) ::unlink(file_.c_str());
}

std::expected<void, std::string> StagedPackage::put_in_place(std::optional<unsigned> mode) {
  if (mode && ::chmod(file_.c_str(), *mode) != 0) return std::unexpected(errno_text());
  // The data must reach the disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  if (auto flushed = store::flush_file(file_); !flushed) {
    return std::unexpected(flushed.error().text);
  }
  // Works as one atomic step because the temporary file lies in the target's directory. On failure
  // file_ stays set and the destructor cleans up.
  if (::rename(file_.c_str(), target_.c_str()) != 0) return std::unexpected(errno_text());
  // The temporary name no longer exists; clearing it keeps the destructor from unlinking it.
  file_.clear();
  store::flush_directory(target_.parent_path());
  return {};
}

}  // namespace kalvex::commands::update
