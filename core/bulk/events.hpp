#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/pin_gate/pin_gate.hpp"

// The progress messages of a bulk run, as the page receives them.
namespace kalvex::bulk::events {

struct Started {
  std::uint64_t total = 0;
  std::string mode;  // "persistent_session" or "cached_pin_relogin"
};
struct PinGateReported {
  pin_gate::PinGate gate = pin_gate::PinGate::Ok;
  std::optional<std::uint8_t> remaining_hint;
};
struct FileStarted {
  std::uint64_t index = 0;
  std::uint64_t total = 0;
  std::string name;
};
struct FileSucceeded {
  std::uint64_t index = 0;
  std::string output;  // the signed file's path as display text
  std::uint64_t took_ms = 0;
  std::string level;  // the level the file reached, "B-B" to "B-LTA"
};
struct FileFailed {
  std::uint64_t index = 0;
  std::string name;
  std::string code;
  std::string reason_tr;
};
struct FileSkipped {
  std::uint64_t index = 0;
  std::string name;
  std::string reason_tr;
};
struct BatchAborted {
  std::string code;  // a batch error's code or a gate code
  std::string reason_tr;
  std::uint64_t done = 0;  // files finished (signed, failed or skipped) before the stop
};
struct Finished {
  std::uint64_t ok = 0;
  std::uint64_t failed = 0;
  std::uint64_t skipped = 0;
  std::uint64_t elapsed_ms = 0;
  bool report_ready = false;
};

using BatchEvent = std::variant<Started, PinGateReported, FileStarted, FileSucceeded, FileFailed,
                                FileSkipped, BatchAborted, Finished>;

// Compact JSON: "type" first, then the event's members in declaration order.
std::string to_json(const BatchEvent& event);

// Where a run's events go; emitted from one task at a time.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(const BatchEvent& event) = 0;
};

// A sink over a function, e.g. one that sends each event on the page's
// channel and drops delivery errors.
class FnSink final : public EventSink {
 public:
  explicit FnSink(std::function<void(const BatchEvent&)> send) : send_(std::move(send)) {}
  void emit(const BatchEvent& event) override { send_(event); }

 private:
  std::function<void(const BatchEvent&)> send_;
};

using SharedSink = std::shared_ptr<EventSink>;

}  // namespace kalvex::bulk::events
