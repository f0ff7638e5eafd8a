#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "app/dispatch/managed_state.hpp"
#include "platform/shell/arguments.hpp"
#include "platform/shell/call.hpp"

// One row of the command table: the name the page calls, how its arguments
// are read, whether it runs on the main thread or as a task, and its body.
namespace kalvex::dispatch {

using Json = shell::Json;

enum class Mode { Sync, Async };

// The argument types of the table; a record type is read as a JSON object.
// `Choice`: any present value, left to the body's reader of the named type
// (a choice that may be written as a text or as a one-key object).
enum class ArgType { Text, Boolean, Number, U32, Texts, Record, Channel, Choice };

struct ArgSpec {
  std::string_view key;  // camelCase, exactly as the page sends it
  ArgType type;
  bool optional = false;  // absent when missing or null
};

// A success value its command wrote as JSON text itself (the template
// commands, whose numbers keep the spelling of their files).
struct JsonText {
  explicit JsonText(std::string json) : text(std::move(json)) {}
  std::string text;
};

// What a command that never answers gives (restart_app: the process ends
// before any reply could reach the page).
struct NoAnswer {};

// The call's answer: the success value, or the rejection value (a text for
// every command but the organisation ones).
using Outcome = std::expected<std::variant<Json, JsonText, NoAnswer>, Json>;

struct Invocation {
  std::string_view command;
  const shell::Arguments& args;  // already checked against the row's specs
  shell::Json& payload;          // what `args` reads, for records taken out whole
  App& app;
  shell::Reply& reply;  // for the call's channels
};

using Body = Outcome (*)(Invocation& in);

struct Command {
  std::string_view name;
  Mode mode;
  std::span<const ArgSpec> args;
  Body body = nullptr;  // none: the body is not built yet
};

// The text a command without a body rejects with.
std::string not_yet_available(std::string_view command);
// The text a command whose body failed unexpectedly rejects with.
std::string could_not_complete(std::string_view command);

// Outcomes of bodies that answer a value or a text error.
inline Outcome answer(std::expected<Json, std::string> result) {
  if (!result) return std::unexpected(Json(std::move(result.error())));
  return std::move(*result);
}
inline Outcome answer(const std::expected<void, std::string>& result) {
  if (!result) return std::unexpected(Json(result.error()));
  return Json(nullptr);
}

}  // namespace kalvex::dispatch
