#pragma once

#include <memory>

#include "app/logging/rolling_writer.hpp"
#include "platform/log/log.hpp"

namespace kalvex::logging {

// Standard error, one write per line so that threads never mix within a line.
class StderrSink : public log::Sink {
 public:
  explicit StderrSink(bool colours) : colours_(colours) {}
  void write(const log::Record& record) override;

 private:
  bool colours_;
};

// The rolling file, never coloured. A failing write loses that event from the
// file and is reported on standard error.
class FileSink : public log::Sink {
 public:
  explicit FileSink(std::shared_ptr<RollingWriter> writer) : writer_(std::move(writer)) {}
  void write(const log::Record& record) override;

 private:
  std::shared_ptr<RollingWriter> writer_;
};

// Colours unless NO_COLOR is set to a non-empty text.
bool colours_from_env();

}  // namespace kalvex::logging
