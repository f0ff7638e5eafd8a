#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "base/bytes.hpp"
#include "base/io_error.hpp"
#include "base/time.hpp"

namespace kalvex::logging {

inline constexpr std::uint64_t kRollBytes = 2 * 1024 * 1024;
inline constexpr std::size_t kLogFilesKept = 7;

// The file the log currently writes to.
struct RollState {
  std::filesystem::path dir;
  std::string date;        // UTC date of the current file
  std::uint64_t size = 0;  // bytes in it, saturating
  std::uint32_t index = 0;
  int fd = -1;  // -1 while no file is open

  RollState() = default;
  RollState(const RollState&) = delete;
  RollState& operator=(const RollState&) = delete;
  ~RollState();

  // Opens (creating with mode 0600, appending) the file named by dir, date and
  // index and makes it current; size becomes its length. On failure the old
  // file stays current.
  IoResult<void> open();
};

// The rolling file output: a new file at each change of the UTC date (index
// back to 0) and before any write once the current file holds 2 MiB; after a
// roll only the newest 7 log files stay. Every write goes straight to the file.
class RollingWriter {
 public:
  // Start-up: creates `dir` (mode 0700), continues today's highest-numbered
  // file, and prunes the directory.
  static IoResult<std::shared_ptr<RollingWriter>> start(const std::filesystem::path& dir,
                                                        time::Clock clock);

  IoResult<void> write(ByteView bytes);

  // The current file, for tests and diagnostics.
  std::filesystem::path current_path() const;

 private:
  explicit RollingWriter(time::Clock clock) : clock_(std::move(clock)) {}
  IoResult<void> roll_if_due();

  time::Clock clock_;
  mutable std::mutex lock_;
  RollState state_;
};

}  // namespace kalvex::logging
