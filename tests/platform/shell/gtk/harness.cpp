// shell-gtk-harness PAGE [--splash] [--fetch-large-replies] [--menu]
//                   [--app-commands | --app]:
// runs the GTK shell with the application's windows, the test pages of pages/
// and a small test dispatcher, the window "main" showing PAGE
// ("index.html#roundtrip"); with --splash the window "splash" comes first, as
// in the application; with --fetch-large-replies a reply over 1 MiB goes by
// one-time fetch instead of by evaluation; with --menu the application's
// native menu is installed once the windows are built, and its D-Bus object
// path logged ("menu installed path=..."); with --app-commands the
// application's own commands answer too; with --app the shell runs as the
// application runs it (its commands alone, the setup step and the start-up
// watchdog), so only the log tells what happened. KALVEX_LOG sets its log
// filter, as in the application. It prints one JSON line per report of the
// page ({"report":..,"value":..}), also logged ("page report name=..
// value=.."), so a test can answer the page while it runs, and
// {"ready":true} when the windows are built; it ends when the page calls
// "finish" or its window closes.
#include <gio/gio.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/auth/startup.hpp"
#include "app/context/application_context.hpp"
#include "app/context/content_security_policy.hpp"
#include "app/dispatch/dispatcher.hpp"
#include "app/menu/menu_clicks.hpp"
#include "app/startup/shell_assembly.hpp"
#include "app/web_assets/page_source.hpp"
#include "platform/log/log.hpp"
#include "platform/shell/arguments.hpp"
#include "platform/shell/shell.hpp"

namespace kalvex::web_assets {
AssetTable harness_pages();  // packed from pages/
}

namespace {

using namespace kalvex;

std::mutex output_mutex;

void print_line(const shell::Json& line) {
  std::lock_guard lock(output_mutex);
  std::cout << line.dump() << std::endl;
}

// Log lines on stderr, so tests can read what the shell logged, each after
// the moment it was written (microseconds of the monotonic clock, which all
// processes share) for the launch benchmark.
struct StderrSink : log::Sink {
  void write(const log::Record& record) override {
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    std::lock_guard lock(output_mutex);
    std::cerr << '@' << now.count() << ' ' << log::level_name(record.level) << ' ' << record.target
              << ": " << record.message << log::format_fields(record.fields) << std::endl;
  }
};

// Sends `count` numbered messages on the call's channel from a task thread,
// as a long command does, then answers.
void stream(shell::Call& call, shell::Shell&) {
  const shell::Arguments args(call.cmd, call.args);
  const auto count = args.u32("count");
  const auto channel = args.channel("progress");
  if (!count || !channel)
    return std::move(call.reply).reject(!count ? count.error() : channel.error());
  std::thread([reply = std::move(call.reply), count = *count, id = *channel]() mutable {
    const shell::ChannelSink sink = reply.channel(id);
    for (std::uint32_t i = 0; i < count; ++i) sink.send(i);
    std::move(reply).resolve("done");
  }).detach();
}

bool answer_test_command(shell::Call& call, shell::Shell& shell) {
  const shell::Arguments args(call.cmd, call.args);
  if (call.cmd == "echo") {
    std::move(call.reply).resolve(call.args.value("value", shell::Json()));
  } else if (call.cmd == "stream") {
    stream(call, shell);
  } else if (call.cmd == "emit") {
    const auto event = args.text("event");
    if (!event) return std::move(call.reply).reject(event.error()), true;
    shell.emit(*event, call.args.value("payload", shell::Json()));
    std::move(call.reply).resolve(nullptr);
  } else if (call.cmd == "big") {
    const auto size = args.u32("size");
    if (!size) return std::move(call.reply).reject(size.error()), true;
    std::move(call.reply).resolve(std::string(*size, 'x'));
  } else if (call.cmd == "report") {
    const shell::Json value = call.args.value("value", shell::Json());
    print_line({{"report", call.args.value("name", "")}, {"value", value}});
    log::info("page report",
              {{"name", call.args.value("name", "")},
               {"value", value.is_string() ? value.get<std::string>() : value.dump()}});
    std::move(call.reply).resolve(nullptr);
  } else if (call.cmd == "app_ready") {
    print_line({{"app_ready", true}});
    shell.show_window("main");
    shell.focus_window("main");
    shell.close_window("splash");
    std::move(call.reply).resolve(nullptr);
  } else if (call.cmd == "finish") {
    std::move(call.reply).resolve(nullptr);
    shell.exit(0);
  } else {
    return false;
  }
  return true;
}

// The application's menu, as the setup step installs it; a failure ends the
// harness.
void install_menu(shell::Shell& shell) {
  if (auto installed = menu::install(shell); !installed) {
    log::error("menu not installed", {{"error", installed.error()}});
    std::exit(1);
  }
  // None while the application is not on the session bus.
  const char* path = g_application_get_dbus_object_path(g_application_get_default());
  log::info("menu installed", {{"path", path != nullptr ? path : ""}});
}

// The application's own windows, "main" showing `page`; without the splash,
// "main" is shown from the start.
std::vector<shell::WindowDef> windows(std::string_view page, bool splash) {
  std::vector<shell::WindowDef> defs = context::build(web_assets::harness_pages()).windows;
  for (shell::WindowDef& def : defs) {
    if (def.label == "main") {
      def.url = std::string(page);
      def.visible = def.visible || !splash;
    }
  }
  if (!splash)
    std::erase_if(defs, [](const shell::WindowDef& def) { return def.label == "splash"; });
  return defs;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(
        "usage: shell-gtk-harness PAGE [--splash] [--fetch-large-replies] [--app-commands | "
        "--app]\n",
        stderr);
    return 2;
  }
  const std::vector<std::string_view> options(argv + 2, argv + argc);
  const auto given = [&](std::string_view option) {
    return std::ranges::find(options, option) != options.end();
  };
  // The application's filter variable and default: "info", so that what the
  // shell logs costs what it costs there.
  const char* filter = std::getenv("KALVEX_LOG");
  log::install(log::Filter::parse(filter != nullptr ? filter : "info")
                   .value_or(log::Filter::at(log::Level::Info)),
               {std::make_shared<StderrSink>()});

  auto shell = shell::make_gtk_shell(
      {.application_id = "tr.com.kalvex.harness",
       .windows = windows(argv[1], given("--splash")),
       .pages = web_assets::page_source(web_assets::harness_pages(),
                                        std::string(context::kContentSecurityPolicy)),
       .blob_threshold = given("--fetch-large-replies") ? shell::kDefaultBlobThreshold : SIZE_MAX});
  if (given("--app")) {
    return startup::run_shell(*shell, std::make_unique<telemetry::TelemetryState>(std::nullopt),
                              std::string(context::kVersion));
  }
  // With --app-commands the application's dispatcher answers first; the test
  // commands answer what it does not know.
  dispatch::ManagedState state(auth::build_session_manager().value(),
                               std::make_unique<telemetry::TelemetryState>(std::nullopt));
  dispatch::App app{*shell, state, std::string(context::kVersion)};
  const bool app_commands = given("--app-commands");
  shell->views().set_command_handler([&](shell::Call& call) {
    return (app_commands && dispatch::dispatch_command(app, call)) ||
           answer_test_command(call, *shell);
  });
  const bool menu = given("--menu");
  return shell->run([&] {
    if (menu) install_menu(*shell);
    print_line({{"ready", true}});
  });
}
