#pragma once

#include <chrono>
#include <functional>  // std::move_only_function

namespace kalvex::shell::gtk {

// Queues `task` to run on the main loop; callable from any thread, including
// the main thread itself (the task then runs later, never inside the caller).
void post(std::move_only_function<void()> task);

// Queues `task` to run on the main loop once `delay` has passed.
void post_after(std::chrono::milliseconds delay, std::move_only_function<void()> task);

}  // namespace kalvex::shell::gtk
