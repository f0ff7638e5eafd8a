/*
 * Turns each record into a line with format_line() and sends it to standard error or to the
 * rolling file.
 */
#include "app/logging/sinks.hpp"

#include <unistd.h>

#include <cstdlib>

#include "app/logging/line_format.hpp"
#include "base/file.hpp"

namespace kalvex::logging {

void StderrSink::write(const log::Record& record) {
  (void)file::write_fd(STDERR_FILENO, as_bytes(format_line(record, colours_)));
}

void FileSink::write(const log::Record& record) {
  if (auto written = writer_->write(as_bytes(format_line(record, false))); !written) {
    // Written directly to standard error, since reporting through the log would lead back into
    // this sink.
    const std::string report = "log file write failed: " + written.error().text + "\n";
    (void)file::write_fd(STDERR_FILENO, as_bytes(report));
  }
}

bool colours_from_env() {
  const char* no_color = std::getenv("NO_COLOR");
  return no_color == nullptr || no_color[0] == '\0';
}

}  // namespace kalvex::logging
