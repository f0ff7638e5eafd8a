/*
 * Collects log events in memory for tests: the constructor installs a sink for the process's
 * logger and the destructor uninstalls it. Logging threads append lines under the sink's mutex,
 * and readers take the same mutex.
 */
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/log/log.hpp"

namespace kalvex::testing {

// Records every log event (at all levels) while it lives, as
// "LEVEL message fields" lines.
class LogCapture {
 public:
  LogCapture() : sink_(std::make_shared<Sink>()) {
    log::install(log::Filter::at(log::Level::Trace), {sink_});
  }
  ~LogCapture() { log::uninstall(); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Returns a copy, so a caller can walk it while other threads go on logging.
  std::vector<std::string> lines() const {
    std::lock_guard lock(sink_->mutex);
    return sink_->lines;
  }
  std::string all() const {
    std::string joined;
    for (const auto& line : lines()) joined += line + "\n";
    return joined;
  }

 private:
  struct Sink : log::Sink {
    void write(const log::Record& record) override {
      std::lock_guard lock(mutex);
      lines.push_back(std::string(log::level_name(record.level)) + " " +
                      std::string(record.message) + log::format_fields(record.fields));
    }
    // Mutable, so that a const reader can lock it.
    mutable std::mutex mutex;
    std::vector<std::string> lines;
  };
  std::shared_ptr<Sink> sink_;
};

}  // namespace kalvex::testing
