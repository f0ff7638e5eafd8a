/*
 * Runs the context build on a thread with a chosen stack size and folds its two failures, no
 * thread and a build that threw, into one exit code.
 */
#include "app/startup/context_thread.hpp"

#include <cstdio>
#include <exception>
#include <optional>

#include "platform/runtime/stack_thread.hpp"

namespace kalvex::startup {

std::expected<context::ApplicationContext, int> build_context_on_its_thread() {
  std::optional<context::ApplicationContext> built;
  const auto ran = runtime::run_on_thread_with_stack(kContextThreadStack, [&built] {
    try {
      // Writing to the caller's local is sound because the call returns only after the thread is
      // done.
      built = context::build(web_assets::embedded_assets());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "the generated application context panicked during its creation: %s\n",
                   e.what());
    }
  });
  if (!ran) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", ran.error().c_str());
    return std::unexpected(kContextFailureExit);
  }
  // The handler in the thread has already printed the reason.
  if (!built) return std::unexpected(kContextFailureExit);
  return std::move(*built);
}

}  // namespace kalvex::startup
