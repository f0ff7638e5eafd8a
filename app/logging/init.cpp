/*
 * Chooses the log's filter from the environment, builds the sinks and installs both as the
 * process-wide log.
 */
#include "app/logging/init.hpp"

#include <cstdlib>
#include <string>

#include "app/logging/log_files.hpp"
#include "app/logging/sinks.hpp"
#include "base/utf8.hpp"

namespace kalvex::logging {

log::Filter filter_from_env() {
  // getenv needs a terminated string, which a string_view does not promise, hence the temporary
  // std::string.
  const char* value = std::getenv(std::string(kFilterVariable).c_str());
  if (value == nullptr || !utf8::is_valid(value)) return log::Filter::at(log::Level::Info);
  return log::Filter::parse(value).value_or(log::Filter::at(log::Level::Info));
}

void init() {
  // Tested before a sink is built, so a repeated call does not open or prune log files again.
  if (log::installed()) return;
  std::vector<std::shared_ptr<log::Sink>> sinks{std::make_shared<StderrSink>(colours_from_env())};
  if (const auto dir = log_dir()) {
    if (auto writer = RollingWriter::start(*dir, time::system_clock())) {
      sinks.push_back(std::make_shared<FileSink>(std::move(*writer)));
    }
  }
  log::install(filter_from_env(), std::move(sinks));
}

}  // namespace kalvex::logging
