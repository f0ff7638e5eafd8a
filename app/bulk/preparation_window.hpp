#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "app/bulk/preparation.hpp"
#include "platform/runtime/tasks.hpp"

namespace kalvex::bulk::orchestrator {

// How much preparation may run ahead of the token: at most `files` files and
// `bytes` of file bytes prepared or being prepared, and always one file.
struct WindowLimits {
  std::size_t files = 1;
  std::uint64_t bytes = 0;
};

// The machine's CPUs and 512 MiB.
WindowLimits default_window_limits();

// Prepares the files on the blocking pool, several at a time, and hands the
// results on strictly in path order however the preparations finish. A new
// preparation starts when a result is taken. Preparations still running when
// the window goes are abandoned: their results are dropped, but the window
// waits for them, so that no preparation outlives the run.
class PreparationWindow {
 public:
  using Prepare = std::function<Preparation(const std::filesystem::path&)>;

  PreparationWindow(std::vector<std::filesystem::path> paths, Prepare prepare, WindowLimits limits);
  PreparationWindow(const PreparationWindow&) = delete;
  PreparationWindow& operator=(const PreparationWindow&) = delete;
  ~PreparationWindow();

  // The next file's result, none after the last. A preparation that threw
  // or never answered gives BOZUK_PDF.
  std::optional<Preparation> next();

 private:
  struct InFlight {
    std::uint64_t bytes = 0;
    runtime::OneShot<runtime::TaskResult<Preparation>>::Receiver result;
  };

  void fill();

  std::vector<std::filesystem::path> paths_;
  std::shared_ptr<const Prepare> prepare_;
  WindowLimits limits_;
  std::size_t next_path_ = 0;
  std::uint64_t bytes_in_flight_ = 0;
  std::deque<InFlight> in_flight_;
};

}  // namespace kalvex::bulk::orchestrator
