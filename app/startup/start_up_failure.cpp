/*
 * Hands the message to the crash handler before printing it, then leaves through _Exit, which runs
 * no destructors or atexit handlers.
 */
#include "app/startup/start_up_failure.hpp"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/crash/panic_hook.hpp"

namespace kalvex::startup {

void stop_start_up(const std::string& message) {
  crash::handle_panic({message, std::nullopt});
  std::fprintf(stderr, "%s\n", message.c_str());
  std::_Exit(1);
}

}  // namespace kalvex::startup
