#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/time.hpp"

namespace kalvex::error_report {

enum class Level { Fatal, Error, Warning, Info, Debug };

std::string_view level_name(Level level);  // "fatal", "error", "warning", "info", "debug"

struct ExceptionValue {
  std::string type;
  std::string value;
};

struct Breadcrumb {
  time::Instant timestamp;
  Level level = Level::Info;
  std::string category;
  std::optional<std::string> message;
};

// The parts of an event this program fills; a before-send hook may rewrite
// the texts.
struct Event {
  std::string event_id;  // 32 lower-case hex digits
  time::Instant timestamp;
  Level level = Level::Error;
  std::optional<std::string> message;
  std::vector<ExceptionValue> exceptions;
  std::vector<Breadcrumb> breadcrumbs;
  std::string release;
};

// The event as one envelope: header line, item header line, event JSON.
// Texts that are not valid UTF-8 are sent with replacement characters.
std::string envelope_of(const Event& event, std::string_view dsn_text, time::Instant sent_at);

}  // namespace kalvex::error_report
