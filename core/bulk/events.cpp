/*
 * Turns one progress event into one compact JSON object for the page. to_json opens the object,
 * std::visit hands the held event to its write overload, and the object is closed again. The
 * overloads share one emitter passed by reference, so the order of their calls is the order of the
 * members in the text.
 */
#include "core/bulk/events.hpp"

#include "base/json_emitter.hpp"

namespace kalvex::bulk::events {
namespace {

using json::Emitter;

void member(Emitter& out, std::string_view key, std::string_view text) {
  out.key(key);
  out.string(text);
}

// The count is handed on as a signed 64-bit integer, so values up to 2^63 - 1 come out unchanged.
void member(Emitter& out, std::string_view key, std::uint64_t number) {
  out.key(key);
  out.integer(static_cast<std::int64_t>(number));
}

void write(Emitter& out, const Started& e) {
  member(out, "type", "started");
  member(out, "total", e.total);
  member(out, "mode", e.mode);
}

void write(Emitter& out, const PinGateReported& e) {
  member(out, "type", "pin_gate");
  member(out, "gate", pin_gate::json_text(e.gate));
  // The key is written in both cases; null says that no count is known, which differs from a count
  // of 0.
  out.key("remaining_hint");
  if (e.remaining_hint) {
    out.integer(*e.remaining_hint);
  } else {
    out.null();
  }
}

void write(Emitter& out, const FileStarted& e) {
  member(out, "type", "file_started");
  member(out, "index", e.index);
  member(out, "total", e.total);
  member(out, "name", e.name);
}

void write(Emitter& out, const FileSucceeded& e) {
  member(out, "type", "file_succeeded");
  member(out, "index", e.index);
  member(out, "output", e.output);
  member(out, "took_ms", e.took_ms);
  member(out, "level", e.level);
}

void write(Emitter& out, const FileFailed& e) {
  member(out, "type", "file_failed");
  member(out, "index", e.index);
  member(out, "name", e.name);
  member(out, "code", e.code);
  member(out, "reason_tr", e.reason_tr);
}

void write(Emitter& out, const FileSkipped& e) {
  member(out, "type", "file_skipped");
  member(out, "index", e.index);
  member(out, "name", e.name);
  member(out, "reason_tr", e.reason_tr);
}

void write(Emitter& out, const BatchAborted& e) {
  member(out, "type", "batch_aborted");
  member(out, "code", e.code);
  member(out, "reason_tr", e.reason_tr);
  member(out, "done", e.done);
}

void write(Emitter& out, const Finished& e) {
  member(out, "type", "finished");
  member(out, "ok", e.ok);
  member(out, "failed", e.failed);
  member(out, "skipped", e.skipped);
  member(out, "elapsed_ms", e.elapsed_ms);
  out.key("report_ready");
  out.boolean(e.report_ready);
}

}  // namespace

std::string to_json(const BatchEvent& event) {
  Emitter out(Emitter::Style::Compact);
  out.begin_object();
  // Overload resolution picks the writer, so an event type added to the variant without its own
  // write fails to compile.
  std::visit([&out](const auto& e) { write(out, e); }, event);
  out.end_object();
  return out.take();
}

}  // namespace kalvex::bulk::events
