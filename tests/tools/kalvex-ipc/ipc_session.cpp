#include "tests/tools/kalvex-ipc/ipc_session.hpp"

#include <string>

namespace kalvex::ipc_tool {
namespace {

using Json = shell::Json;

// The call the line asks for, or why it is not one.
std::expected<Json, std::string> call_of(const std::string& line, std::int64_t id) {
  Json parsed = Json::parse(line, nullptr, false);
  if (parsed.is_discarded()) return std::unexpected("the line is not JSON");
  if (!parsed.is_object()) return std::unexpected("the line is not a JSON object");
  if (!parsed.contains("cmd") || !parsed["cmd"].is_string()) {
    return std::unexpected("\"cmd\" is missing or not a string");
  }
  if (parsed.contains("wait") && !parsed["wait"].is_boolean()) {
    return std::unexpected("\"wait\" is not a boolean");
  }
  Json args = parsed.contains("args") ? parsed["args"] : Json::object();
  Json call = {{"id", id}, {"cmd", parsed["cmd"]}, {"args", std::move(args)}};
  if (parsed.contains("wait")) call["wait"] = parsed["wait"];
  return call;
}

}  // namespace

IpcSession::IpcSession(shell::HeadlessShell& shell, std::ostream& out) : shell_(shell), out_(out) {
  shell_.on_delivery([this](std::string_view, std::string_view text) { on_message(text); });
  shell_.on_event([this](std::string_view name, const Json& payload) {
    print({{"event", name}, {"payload", payload}});
  });
}

void IpcSession::print(const Json& line) {
  std::lock_guard lock(mutex_);
  out_ << line.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n' << std::flush;
}

// Runs on the main thread for each message the page of main would get.
// Events are printed when emitted, so their deliveries to listeners are not.
void IpcSession::on_message(std::string_view text) {
  const Json message = Json::parse(text);
  const std::string kind = message["t"];
  if (kind == "c") {
    print({{"channel", message["ch"]}, {"message", message["v"]}});
  } else if (kind == "r") {
    Json value =
        message.contains("blob")
            ? Json::parse(
                  shell_.views().take_blob(message["blob"].get<std::string>()).value_or("null"))
            : message["v"];
    const auto id = message["id"].get<std::int64_t>();
    Json line = {{message["ok"].get<bool>() ? "ok" : "err", std::move(value)}};
    {
      std::lock_guard lock(mutex_);
      if (unawaited_.erase(id) == 1) line["id"] = id;
    }
    print(line);
    {
      std::lock_guard lock(mutex_);
      pending_.erase(id);
    }
    replied_.notify_all();
  }
}

void IpcSession::await_reply(std::int64_t id) {
  std::unique_lock lock(mutex_);
  replied_.wait(lock, [&] { return !pending_.contains(id); });
}

void IpcSession::await_all_replies() {
  std::unique_lock lock(mutex_);
  replied_.wait(lock, [&] { return pending_.empty(); });
}

void IpcSession::feed(std::istream& in) {
  std::int64_t id = 0;
  for (std::string line; std::getline(in, line);) {
    const auto call = call_of(line, ++id);
    if (!call) {
      print({{"err", "kalvex-ipc: " + call.error()}});
      continue;
    }
    Json message = *call;
    const bool wait = message.value("wait", true);
    message.erase("wait");
    {
      std::lock_guard lock(mutex_);
      pending_.insert(id);
      if (!wait) unawaited_.insert(id);
    }
    shell_.page_sends("main", message.dump());
    if (wait) await_reply(id);
    if (shell_.exiting()) return;  // exit_app: nothing after its reply
  }
  await_all_replies();
  shell_.exit(0);
}

}  // namespace kalvex::ipc_tool
