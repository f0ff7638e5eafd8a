/*
 * Runs the scan on its own thread from construction on; result() joins before it reads scan_, so
 * the worker's write is finished by then, and a second call finds nothing to join and gives none.
 */
#include "app/commands/sign/title_scan_ahead.hpp"

#include <system_error>

#include "platform/thread/start.hpp"

namespace kalvex::commands::sign {

TitleScanAhead::TitleScanAhead(ByteView pdf) {
  try {
    thread_ = thread::start([this, pdf] { scan_ = incremental::scan_raw_titles(pdf); });
  } catch (const std::system_error&) {
    // result() then gives none.
  }
}

TitleScanAhead::~TitleScanAhead() {
  if (thread_.joinable()) thread_.join();
}

std::optional<incremental::RawTitleScan> TitleScanAhead::result() {
  if (!thread_.joinable()) return std::nullopt;
  thread_.join();
  return scan_;
}

}  // namespace kalvex::commands::sign
