#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/log/log.hpp"

namespace kalvex::testing {

// Installs a sink that keeps every event at or above `level` while the object
// lives, so tests can check what was logged.
class CapturedLog {
 public:
  struct Line {
    log::Level level;
    std::string target;
    std::string message;
  };

  explicit CapturedLog(log::Level level = log::Level::Trace) : sink_(std::make_shared<Sink>()) {
    log::install(log::Filter::at(level), {sink_});
  }
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;
  ~CapturedLog() { log::uninstall(); }

  std::vector<Line> lines() const {
    std::lock_guard lock(sink_->mutex);
    return sink_->lines;
  }
  // Messages at one level that contain `part`.
  std::vector<std::string> messages(log::Level level, const std::string& part = "") const {
    std::vector<std::string> out;
    for (const Line& l : lines()) {
      if (l.level == level && l.message.find(part) != std::string::npos) out.push_back(l.message);
    }
    return out;
  }

 private:
  struct Sink : log::Sink {
    void write(const log::Record& r) override {
      std::lock_guard lock(mutex);
      lines.push_back({r.level, std::string(r.target), std::string(r.message)});
    }
    mutable std::mutex mutex;
    std::vector<Line> lines;
  };
  std::shared_ptr<Sink> sink_;
};

}  // namespace kalvex::testing
