#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// The running sum of a package download, told to the page in steps of at
// least kProgressStep bytes rather than per network read (a few KiB each),
// so a large package costs the page thousands of events, not hundreds of
// thousands.
namespace kalvex::update {

inline constexpr std::uint64_t kProgressStep = 64 * 1024;

struct ProgressReport {
  std::uint64_t downloaded = 0;        // bytes so far, stopping at the largest value
  std::optional<std::uint64_t> total;  // the announced size, when there was one
};

class DownloadProgress {
 public:
  // Adds one piece; a report once at least kProgressStep bytes have come
  // since the last one.
  std::optional<ProgressReport> add(std::size_t piece, std::optional<std::uint64_t> total);
  // The report of what came after the last one, if anything did.
  std::optional<ProgressReport> finish();

 private:
  std::uint64_t downloaded_ = 0;
  std::uint64_t unreported_ = 0;
  std::optional<std::uint64_t> total_;
};

}  // namespace kalvex::update
