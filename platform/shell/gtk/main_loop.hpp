#pragma once

#include <functional>

namespace kalvex::shell::gtk {

// Queues `task` to run on the main loop; callable from any thread, including
// the main thread itself (the task then runs later, never inside the caller).
void post(std::function<void()> task);

}  // namespace kalvex::shell::gtk
