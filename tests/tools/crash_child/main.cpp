// Starts the core services as the application does, then fails in the way
// its first argument names, so that tests can look at what the crash left:
//   throw-text [message]  an uncaught std::runtime_error
//   throw-int             an uncaught exception that is not a text
//   segv                  a write to an unmapped address
//   overflow-worker       a stack overflow on a thread of its own
// CRASH_CHILD_DSN, when set, is the error-report endpoint.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "app/core_services/start.hpp"
#include "platform/thread/start.hpp"

volatile bool g_stop = false;

// Recursion the compiler can neither drop nor turn into a loop; not static,
// so that the report's call stack can name it.
int overflow_stack(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  if (g_stop) return frame[0];
  return overflow_stack(depth + 1) + frame[0];
}

int main(int argc, char** argv) {
  const char* dsn = std::getenv("CRASH_CHILD_DSN");
  const auto telemetry_state =
      kalvex::core_services::start("0.3.2", "https://api.invalid", dsn != nullptr ? dsn : "");
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == "throw-text") throw std::runtime_error(argc > 2 ? argv[2] : "boom");
  if (mode == "throw-int") throw 42;
  if (mode == "segv") {
    // A volatile store through an address the compiler cannot see is kept.
    volatile std::uintptr_t address = 16;  // unmapped, and not null for UBSan
    *reinterpret_cast<volatile int*>(address) = 1;
  }
  if (mode == "overflow-worker") {
    std::thread worker = kalvex::thread::start([] { (void)overflow_stack(0); });
    worker.join();
  }
  return 2;
}
