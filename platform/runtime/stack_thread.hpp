#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace kalvex::runtime {

// Runs `work` on a new thread with a stack of `stack_bytes` and waits for it
// to end. The error is the system's text when the thread cannot be created;
// `work` must not throw.
std::expected<void, std::string> run_on_thread_with_stack(std::size_t stack_bytes,
                                                          std::move_only_function<void()> work);

}  // namespace kalvex::runtime
