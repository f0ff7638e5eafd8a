/*
 * Turns an Event into the text of one envelope. event_json builds the JSON tree, leaving out
 * message, exceptions and breadcrumbs when they are absent, and envelope_of puts the two header
 * lines in front of the dumped body.
 */
#include "platform/error_report/event.hpp"

#include "base/json.hpp"

namespace kalvex::error_report {
namespace {

// An indent of -1 keeps the JSON on one line, which the line-based envelope needs. The default
// error handler would throw on text that is not valid UTF-8.
std::string dump(const json::Value& value) {
  return value.dump(-1, ' ', false, json::Value::error_handler_t::replace);
}

json::Value event_json(const Event& event) {
  json::Value out = {
      {"event_id", event.event_id},
      {"timestamp", time::rfc3339_utc(event.timestamp)},
      {"platform", "native"},
      {"level", level_name(event.level)},
      {"release", event.release},
      {"sdk", {{"name", "kalvex.error-report"}, {"version", "1.0.0"}}},
  };
  // The double braces make an object with one member; a single pair of braces would make a
  // two-element array.
  if (event.message) out["message"] = {{"formatted", *event.message}};
  if (!event.exceptions.empty()) {
    json::Value values = json::Value::array();
    for (const auto& e : event.exceptions) values.push_back({{"type", e.type}, {"value", e.value}});
    out["exception"] = {{"values", values}};
  }
  if (!event.breadcrumbs.empty()) {
    json::Value values = json::Value::array();
    for (const auto& b : event.breadcrumbs) {
      json::Value crumb = {{"timestamp", time::rfc3339_utc(b.timestamp)},
                           {"level", level_name(b.level)},
                           {"category", b.category}};
      if (b.message) crumb["message"] = *b.message;
      values.push_back(std::move(crumb));
    }
    out["breadcrumbs"] = {{"values", values}};
  }
  return out;
}

}  // namespace

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Fatal:
      return "fatal";
    case Level::Error:
      return "error";
    case Level::Warning:
      return "warning";
    case Level::Info:
      return "info";
    case Level::Debug:
      return "debug";
  }
  // Reached only by a value outside the enumerators.
  return "error";
}

std::string envelope_of(const Event& event, std::string_view dsn_text, time::Instant sent_at) {
  // The body is dumped first because the item header carries its length in bytes, after any
  // replacement characters and without the closing newline.
  const std::string body = dump(event_json(event));
  const json::Value header = {{"event_id", event.event_id},
                              {"dsn", std::string(dsn_text)},
                              {"sent_at", time::rfc3339_utc(sent_at)}};
  const json::Value item = {{"type", "event"}, {"length", body.size()}};
  return dump(header) + "\n" + dump(item) + "\n" + body + "\n";
}

}  // namespace kalvex::error_report
