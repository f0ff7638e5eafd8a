#pragma once

#include <optional>
#include <thread>

#include "base/bytes.hpp"
#include "core/incremental/scan.hpp"

namespace kalvex::commands::sign {

// The scan of the source's raw bytes for field titles, the one pass over the
// whole file that preparing the revision makes, run on a thread of its own
// while the token lists its certificates. The bytes must outlive this object;
// destruction waits for the thread.
class TitleScanAhead {
 public:
  explicit TitleScanAhead(ByteView pdf);
  TitleScanAhead(const TitleScanAhead&) = delete;
  TitleScanAhead& operator=(const TitleScanAhead&) = delete;
  ~TitleScanAhead();

  // The scan, once it is done; none when no thread could be started (the
  // engine then scans for itself).
  std::optional<incremental::RawTitleScan> result();

 private:
  std::thread thread_;
  incremental::RawTitleScan scan_;
};

}  // namespace kalvex::commands::sign
