#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/auth/startup.hpp"
#include "app/dispatch/dispatcher.hpp"
#include "platform/shell/headless/headless_shell.hpp"

namespace kalvex::testing {

// The dispatcher on the headless shell with the two windows (splash shown,
// main hidden), calls sent as the page of a window would send them.
class HeadlessApp {
 public:
  using Json = shell::Json;

  HeadlessApp()
      : shell_({window_def("splash", true), window_def("main", false)}),
        state_(auth::build_session_manager().value(),
               std::make_unique<telemetry::TelemetryState>(std::nullopt, "")),
        app_{shell_, state_, "0.3.2"} {
    shell_.views().set_command_handler(dispatch::make_dispatcher(app_));
    shell_.start();
  }

  // Sends the call and waits for its reply; the reply message ({t:"r",...})
  // last, after what the call sent on its channels. Empty when no reply
  // came within the limit.
  std::vector<Json> call_messages(const std::string& cmd, const Json& args = Json::object(),
                                  const std::string& window = "main") {
    const int id = next_id_++;
    shell_.page_sends(window, Json{{"id", id}, {"cmd", cmd}, {"args", args}}.dump());
    std::vector<Json> got;
    const bool replied = shell_.pump_until(
        [&] {
          for (const auto& text : shell_.take_delivered(window)) got.push_back(Json::parse(text));
          return !got.empty() && got.back()["t"] == "r" && got.back()["id"] == id;
        },
        std::chrono::seconds(30));
    return replied ? got : std::vector<Json>{};
  }

  // The reply as {"ok": value} or {"err": value}.
  Json call(const std::string& cmd, const Json& args = Json::object(),
            const std::string& window = "main") {
    const auto messages = call_messages(cmd, args, window);
    if (messages.empty()) return "no reply";
    const Json& reply = messages.back();
    return Json{{reply["ok"].get<bool>() ? "ok" : "err", reply["v"]}};
  }

  static shell::WindowDef window_def(std::string label, bool visible) {
    shell::WindowDef def;
    def.label = std::move(label);
    def.visible = visible;
    return def;
  }

  shell::HeadlessShell& shell() { return shell_; }
  dispatch::App& app() { return app_; }
  dispatch::ManagedState& state() { return state_; }

 private:
  shell::HeadlessShell shell_;
  dispatch::ManagedState state_;
  dispatch::App app_;
  int next_id_ = 1;
};

}  // namespace kalvex::testing
