/*
 * Keeps two counters, the whole sum and the part not yet reported; add reports when a step is
 * full, and finish, called after the last piece, reports the remainder.
 */
#include "core/update/download_progress.hpp"

#include <limits>

namespace kalvex::update {

std::optional<ProgressReport> DownloadProgress::add(std::size_t piece,
                                                    std::optional<std::uint64_t> total) {
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  // Comparing with the room left before adding keeps the sum from wrapping.
  downloaded_ = piece > kMax - downloaded_ ? kMax : downloaded_ + piece;
  unreported_ = piece > kMax - unreported_ ? kMax : unreported_ + piece;
  total_ = total;
  if (unreported_ < kProgressStep) return std::nullopt;
  // Cleared, not reduced by one step: a 200 KiB piece gives one report, not three.
  unreported_ = 0;
  return ProgressReport{downloaded_, total_};
}

std::optional<ProgressReport> DownloadProgress::finish() {
  if (unreported_ == 0) return std::nullopt;
  unreported_ = 0;
  return ProgressReport{downloaded_, total_};
}

}  // namespace kalvex::update
