#pragma once

#include <string>

namespace kalvex::startup {

// Ends a start-up that cannot go on: the message goes to the crash report
// and standard error, and the process exits with status 1.
[[noreturn]] void stop_start_up(const std::string& message);

}  // namespace kalvex::startup
