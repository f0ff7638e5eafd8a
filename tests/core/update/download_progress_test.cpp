/*
 * Checks how a download's progress is thinned out into reports. Pieces go in through add, which
 * returns a report only when enough bytes have come in, and finish reports a rest that no earlier
 * report covered.
 */
#include "core/update/download_progress.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace kalvex::update {
namespace {

// The downloaded sums reported for these piece lengths, finish included.
std::vector<std::uint64_t> reported(const std::vector<std::size_t>& pieces) {
  DownloadProgress progress;
  std::vector<std::uint64_t> sums;
  for (const std::size_t piece : pieces) {
    if (const auto report = progress.add(piece, std::nullopt)) sums.push_back(report->downloaded);
  }
  if (const auto report = progress.finish()) sums.push_back(report->downloaded);
  return sums;
}

// Every report but the last covers at least 64 KiB; the last ends at the
// size; nothing is reported for nothing received.
TEST(DownloadProgress, ReportsStepsOfAtLeast64KiBAndEndsAtTheSize) {
  constexpr std::size_t k = 16 * 1024;
  // With pieces of 48 KiB the first stays below the step, the second brings the sum to 96 KiB and
  // is reported, and the third leaves a rest of 48 KiB that only finish reports at 144 KiB. When a
  // report already stands at the full size, finish adds no second one.
  const struct {
    const char* name;
    std::vector<std::size_t> pieces;
    std::vector<std::uint64_t> sums;
  } cases[] = {
      {"nothing", {}, {}},
      {"one short piece", {100}, {100}},
      {"just under a step", {4 * k - 1}, {4 * k - 1}},
      {"exactly one step", {k, k, k, k}, {4 * k}},
      {"a step and a short rest", {k, k, k, k, 1}, {4 * k, 4 * k + 1}},
      {"a long piece at once", {1 << 20}, {1 << 20}},
      {"steps over piece bounds", {3 * k, 3 * k, 3 * k}, {6 * k, 9 * k}},
      {"empty pieces add nothing", {0, 4 * k, 0}, {4 * k}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(reported(c.pieces), c.sums);
  }
}

TEST(DownloadProgress, CarriesTheAnnouncedTotalAndStopsAtTheLargestSum) {
  DownloadProgress progress;
  const auto first = progress.add(kProgressStep, 3 * kProgressStep);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->total, 3 * kProgressStep);

  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  // Added to the step already counted, this piece would run past the largest 64-bit value. The sum
  // has to stop there, because wrapping round would make the progress jump back.
  const auto near_end = progress.add(static_cast<std::size_t>(kMax - 10), std::nullopt);
  ASSERT_TRUE(near_end);
  EXPECT_EQ(near_end->downloaded, kMax);
  // The total comes from the current call and is not kept from the first one.
  EXPECT_EQ(near_end->total, std::nullopt);
  // The sum can no longer grow, but a full step of new bytes still brings a report.
  EXPECT_EQ(progress.add(kProgressStep, std::nullopt)->downloaded, kMax);
}

}  // namespace
}  // namespace kalvex::update
