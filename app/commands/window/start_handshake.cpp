/*
 * Swaps the splash for the main window by one of two routes: the page's ready call, or a timer
 * thread that acts when that call has not come. The two share only the atomic flag.
 */
#include "app/commands/window/start_handshake.hpp"

#include <system_error>
#include <thread>

#include "platform/log/log.hpp"
#include "platform/thread/start.hpp"

namespace kalvex::commands::window {
namespace {

constexpr log::Logger kLog{"kalvex_imza_devod"};

}  // namespace

void show_main_close_splash(shell::Shell& shell) {
  shell.show_window(kMainWindow);
  shell.focus_window(kMainWindow);
  shell.close_window(kSplashWindow);
}

void mark_ready_and_show(shell::Shell& shell, std::atomic<bool>& app_ready) {
  // Set before the windows change, so a watchdog that wakes during the switch finds it true and
  // leaves.
  app_ready.exchange(true);
  show_main_close_splash(shell);
}

// The thread is detached and holds references, so the shell and the flag must outlive the delay
// and the switch; nothing can join it.
std::expected<void, std::string> start_watchdog(shell::Shell& shell,
                                                const std::atomic<bool>& app_ready,
                                                std::chrono::milliseconds delay) {
  try {
    thread::start([&shell, &app_ready, delay] {
      std::this_thread::sleep_for(delay);
      if (app_ready.load()) return;
      kLog.error("frontend app_ready not received in time — forcing main window");
      show_main_close_splash(shell);
    }).detach();
  } catch (const std::system_error& e) {
    return std::unexpected(std::string(e.what()));
  }
  return {};
}

}  // namespace kalvex::commands::window
