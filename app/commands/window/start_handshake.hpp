#pragma once

#include <atomic>
#include <chrono>
#include <expected>
#include <string>

#include "platform/shell/shell.hpp"

// When the user stops seeing the splash: the page's app_ready (or force_show
// after a fatal page error), else the start-up watchdog.
namespace kalvex::commands::window {

inline constexpr std::string_view kMainWindow = "main";
inline constexpr std::string_view kSplashWindow = "splash";
inline constexpr std::chrono::seconds kWatchdogDelay{8};

// Shows and focuses main, then closes splash; missing windows are skipped.
void show_main_close_splash(shell::Shell& shell);

// app_ready and force_show: the flag, then the switch.
void mark_ready_and_show(shell::Shell& shell, std::atomic<bool>& app_ready);

// Starts the detached watchdog thread: after `delay`, when the flag is still
// false, it logs one error line and makes the switch itself. It runs once.
// Fails with the reason when the thread cannot be started.
std::expected<void, std::string> start_watchdog(shell::Shell& shell,
                                                const std::atomic<bool>& app_ready,
                                                std::chrono::milliseconds delay = kWatchdogDelay);

}  // namespace kalvex::commands::window
