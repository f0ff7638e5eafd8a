#pragma once

#include <functional>
#include <thread>
#include <utility>

#include "platform/thread/signal_stack.hpp"

namespace kalvex::thread {

// Starts a thread that runs `body` with the given arguments, as std::thread
// does, after giving the thread its alternate signal stack. Every thread the
// program starts is started here, so that a stack overflow on any of them
// still leaves a crash report.
template <class F, class... Args>
std::thread start(F&& body, Args&&... args) {
  return std::thread(
      [](std::decay_t<F> run, std::decay_t<Args>... values) {
        ensure_signal_stack();
        std::invoke(std::move(run), std::move(values)...);
      },
      std::forward<F>(body), std::forward<Args>(args)...);
}

}  // namespace kalvex::thread
