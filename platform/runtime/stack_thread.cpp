/*
 * Runs one piece of work on a pthread with a chosen stack size and joins it before returning,
 * which is why the local `work` can be passed to the thread by address.
 */
#include "platform/runtime/stack_thread.hpp"

#include <pthread.h>

#include <cstring>

#include "platform/thread/signal_stack.hpp"

namespace kalvex::runtime {
namespace {

void* run_work(void* work) {
  thread::ensure_signal_stack();
  (*static_cast<std::move_only_function<void()>*>(work))();
  return nullptr;
}

}  // namespace

std::expected<void, std::string> run_on_thread_with_stack(std::size_t stack_bytes,
                                                          std::move_only_function<void()> work) {
  pthread_attr_t attributes;
  if (const int rc = pthread_attr_init(&attributes); rc != 0) {
    return std::unexpected(std::string(std::strerror(rc)));
  }
  pthread_t thread;
  int rc = pthread_attr_setstacksize(&attributes, stack_bytes);
  // Skipped when the size was refused, so rc keeps the first failure until the attributes are
  // destroyed and it is checked.
  if (rc == 0) rc = pthread_create(&thread, &attributes, run_work, &work);
  pthread_attr_destroy(&attributes);
  if (rc != 0) return std::unexpected(std::string(std::strerror(rc)));
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace kalvex::runtime
