/*
 * Keeps a bounded queue of preparations running ahead of the caller. The constructor fills it, and
 * each next() takes the oldest entry and fills it again. The queue and its counters have no lock,
 * so one thread must own the window; tasks get only their own path and a shared hold on the
 * callable.
 */
#include "app/bulk/preparation_window.hpp"

#include <system_error>

#include "platform/thread/available_parallelism.hpp"

namespace kalvex::bulk::orchestrator {
namespace {

constexpr std::uint64_t kWindowBytes = std::uint64_t{512} << 20;

// What a file will hold in memory while it waits; an unreadable one counts
// nothing, its preparation fails at once.
std::uint64_t size_on_disk(const std::filesystem::path& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

}  // namespace

WindowLimits default_window_limits() { return {thread::available_parallelism(), kWindowBytes}; }

PreparationWindow::PreparationWindow(std::vector<std::filesystem::path> paths, Prepare prepare,
                                     WindowLimits limits)
    : paths_(std::move(paths)),
      prepare_(std::make_shared<const Prepare>(std::move(prepare))),
      limits_(limits) {
  fill();
}

PreparationWindow::~PreparationWindow() {
  for (InFlight& abandoned : in_flight_) (void)abandoned.result.wait();
}

void PreparationWindow::fill() {
  while (next_path_ < paths_.size()) {
    const std::uint64_t bytes = size_on_disk(paths_[next_path_]);
    const bool room =
        in_flight_.size() < limits_.files && bytes_in_flight_ + bytes <= limits_.bytes;
    // An empty window takes a file of any size, or the run would stall. With 300 MiB in flight and
    // a 512 MiB limit, another 300 MiB file waits, and so do smaller ones behind it, which keeps
    // path order.
    if (!in_flight_.empty() && !room) return;
    auto result = runtime::spawn_blocking(
        [prepare = prepare_, path = paths_[next_path_]] { return (*prepare)(path); });
    in_flight_.push_back({bytes, std::move(result)});
    bytes_in_flight_ += bytes;
    ++next_path_;
  }
}

std::optional<Preparation> PreparationWindow::next() {
  if (in_flight_.empty()) return std::nullopt;
  InFlight front = std::move(in_flight_.front());
  in_flight_.pop_front();
  // Given back before the wait below, so the next preparation can start meanwhile.
  bytes_in_flight_ -= front.bytes;
  fill();
  auto answer = front.result.wait();
  // Only a missing answer or a failed task is replaced here; an error that prepare_file returned
  // passes through unchanged.
  if (!answer || !*answer) return Preparation(std::unexpected(BatchError::BozukPdf));
  return std::move(**answer);
}

}  // namespace kalvex::bulk::orchestrator
