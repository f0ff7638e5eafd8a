#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/commands/update/updater_config.hpp"
#include "base/bytes.hpp"
#include "core/update/download_progress.hpp"

// Fetching an update package into a file beside where it is going, hashed
// as its bytes arrive, so that a package of hundreds of MiB is never held in
// memory and never read twice.
namespace kalvex::commands::update {

inline constexpr std::uint64_t kPackageLimit = std::uint64_t{512} << 20;

using ProgressSink = std::function<void(const kalvex::update::ProgressReport&)>;

// A package file that has not been put in place: a temporary file beside
// `target`, created exclusively (0600), removed when this goes unless
// put_in_place succeeded.
class StagedPackage {
 public:
  // GETs `url` (https only, at most 5 redirects to https; connect 30 s; a
  // transfer below 1 byte/s for 60 s fails) into the file, at most `limit`
  // bytes: a larger announced Content-Length is refused before the body, a
  // longer body fails. `on_progress` hears of the bytes written.
  static std::expected<StagedPackage, std::string> download(const UpdaterConfig& config,
                                                            const std::string& url,
                                                            const std::filesystem::path& target,
                                                            const ProgressSink& on_progress,
                                                            std::uint64_t limit = kPackageLimit);

  StagedPackage(StagedPackage&& other) noexcept;
  StagedPackage& operator=(StagedPackage&&) = delete;
  StagedPackage(const StagedPackage&) = delete;
  ~StagedPackage();

  const std::filesystem::path& file() const { return file_; }
  // BLAKE2b-512 of exactly the bytes written.
  const Bytes& digest() const { return digest_; }
  std::uint64_t size() const { return size_; }

  // Gives the file `mode` (when set), flushes it, renames it over the target
  // and flushes the directory.
  std::expected<void, std::string> put_in_place(std::optional<unsigned> mode);

 private:
  StagedPackage(std::filesystem::path file, std::filesystem::path target)
      : file_(std::move(file)), target_(std::move(target)) {}

  std::filesystem::path file_;  // empty once moved from or put in place
  std::filesystem::path target_;
  Bytes digest_;
  std::uint64_t size_ = 0;
};

}  // namespace kalvex::commands::update
