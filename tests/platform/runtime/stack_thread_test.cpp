/*
 * Checks that work runs on a separate thread with the requested stack size, and that a size the
 * system refuses is reported to the caller.
 */
#include "platform/runtime/stack_thread.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

namespace kalvex::runtime {
namespace {

TEST(RunOnThreadWithStack, RunsTheWorkOnAThreadWithThatStackAndWaits) {
  std::size_t stack = 0;
  bool other_thread = false;
  const pthread_t caller = pthread_self();
  // The lambda writes to locals by reference, and they are read right after the call, so the call
  // must not return before the work is done.
  const auto ran = run_on_thread_with_stack(8 << 20, [&] {
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    other_thread = !pthread_equal(pthread_self(), caller);
  });
  ASSERT_TRUE(ran.has_value()) << ran.error();
  EXPECT_TRUE(other_thread);
  EXPECT_GE(stack, std::size_t{8} << 20);
}

TEST(RunOnThreadWithStack, ReportsAStackSizeTheSystemRefuses) {
  // One byte is below the minimum stack size that pthreads accepts.
  EXPECT_FALSE(run_on_thread_with_stack(1, [] {}).has_value());
}

}  // namespace
}  // namespace kalvex::runtime
