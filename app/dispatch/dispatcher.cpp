/*
 * Takes a shell call from its name to its answer: find the row, read each declared argument once
 * as a check, run the body, then turn its Outcome into a resolve, a reject or no reply. Because
 * the check comes first, bodies can read the same arguments again and unwrap them with value().
 * Synchronous and asynchronous rows share run_and_answer() and differ only in whether it runs here
 * or in a spawned task.
 */
#include "app/dispatch/dispatcher.hpp"

#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/dispatch/command_table.hpp"
#include "app/dispatch/payload_wipe.hpp"
#include "base/secret_buffer.hpp"
#include "platform/log/log.hpp"
#include "platform/runtime/tasks.hpp"

namespace kalvex::dispatch {
namespace {

constexpr log::Logger kLog{"kalvex_imza_devod::dispatch"};

// The copies that reading an argument makes may hold a secret.
void wipe_copy(std::string& text) { wipe(text); }
void wipe_copy(std::optional<std::string>& text) {
  if (text) wipe(*text);
}
void wipe_copy(std::vector<std::string>& texts) {
  for (std::string& text : texts) wipe(text);
}
void wipe_copy(Json& value) { wipe_strings(value); }
// Catches the types with no overload above, such as booleans and numbers. A new argument type that
// can carry text needs its own overload, or its copy lands here and is left unwiped.
template <class T>
void wipe_copy(T&) {}

// The first argument that cannot be read, as the page's error text.
std::optional<std::string> argument_error(const Command& row, const shell::Arguments& args) {
  for (const ArgSpec& spec : row.args) {
    const auto error = [&]() -> std::optional<std::string> {
      const auto failed = [](auto result) -> std::optional<std::string> {
        if (!result) return result.error();
        // The value was read only to check it; the body reads it again, so this copy is wiped at
        // once.
        wipe_copy(*result);
        return std::nullopt;
      };
      // Optional is honoured for Text, Boolean and U32 alone; a row's other types are read as
      // required.
      switch (spec.type) {
        case ArgType::Text:
          return spec.optional ? failed(args.optional_text(spec.key)) : failed(args.text(spec.key));
        case ArgType::Boolean:
          return spec.optional ? failed(args.optional_boolean(spec.key))
                               : failed(args.boolean(spec.key));
        case ArgType::Number:
          return failed(args.number(spec.key));
        case ArgType::U32:
          return spec.optional ? failed(args.optional_u32(spec.key)) : failed(args.u32(spec.key));
        case ArgType::Texts:
          return failed(args.texts(spec.key));
        case ArgType::Record:
          return failed(args.object(spec.key));
        case ArgType::Channel:
          return failed(args.channel(spec.key));
        case ArgType::Choice:
          return failed(args.value(spec.key));
      }
      return std::nullopt;
    }();
    if (error) return error;
  }
  return std::nullopt;
}

Outcome run_body(const Command& row, App& app, shell::Call& call) {
  const shell::Arguments args(row.name, call.args);
  if (auto error = argument_error(row, args)) return std::unexpected(Json(std::move(*error)));
  // Comes after the argument check, so a row without a body still reports a bad argument first.
  if (row.body == nullptr) return std::unexpected(Json(not_yet_available(row.name)));
  Invocation invocation{row.name, args, call.args, app, call.reply};
  try {
    return row.body(invocation);
  } catch (const std::exception&) {
    // The library's English text may name what the call carried; the page
    // gets the command's own text.
    kLog.error("command body threw", {{"command", row.name}});
    return std::unexpected(Json(could_not_complete(row.name)));
  }
}

// Runs the row and answers the call; logs the name, mode and time taken,
// never an argument. The payload's strings are wiped once the body is done.
void run_and_answer(const Command& row, App& app, shell::Call& call) {
  const auto started = std::chrono::steady_clock::now();
  Outcome outcome = run_body(row, app, call);
  // Must follow the body, which reads its arguments from this payload, and covers failed outcomes
  // too.
  wipe_strings(call.args);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  kLog.debug("command answered", {{"command", row.name},
                                  {"mode", row.mode == Mode::Sync ? "sync" : "async"},
                                  {"ok", outcome.has_value()},
                                  {"took_ms", took.count()}});
  if (outcome && std::holds_alternative<NoAnswer>(*outcome)) return;  // the reply is dropped
  // A failed outcome has no value to look into, so it yields null here and falls through to
  // reject().
  if (auto* text = outcome ? std::get_if<JsonText>(&*outcome) : nullptr) {
    std::move(call.reply).resolve_text(std::move(text->text));
  } else if (outcome) {
    std::move(call.reply).resolve(std::get<Json>(*outcome));
  } else {
    std::move(call.reply).reject(outcome.error());
  }
}

}  // namespace

bool dispatch_command(App& app, shell::Call& call) {
  const Command* row = find_command(call.cmd);
  if (row == nullptr) return false;
  if (row->mode == Mode::Sync) {
    run_and_answer(*row, app, call);
  } else {
    // The task owns the call, since the caller's object may be gone when it runs; row and app are
    // only borrowed and must outlive it.
    runtime::spawn(
        [row, &app, call = std::move(call)]() mutable { run_and_answer(*row, app, call); });
  }
  return true;
}

shell::CommandHandler make_dispatcher(App& app) {
  return [&app](shell::Call& call) { return dispatch_command(app, call); };
}

}  // namespace kalvex::dispatch
