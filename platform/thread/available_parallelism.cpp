/*
 * Counts the bits in the calling thread's affinity mask; a kernel mask too wide for cpu_set_t
 * fails the call and gives the fallback.
 */
#include "platform/thread/available_parallelism.hpp"

#include <sched.h>

namespace kalvex::thread {

std::size_t available_parallelism() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return kFallbackParallelism;
  const int count = CPU_COUNT(&set);
  return count > 0 ? static_cast<std::size_t>(count) : kFallbackParallelism;
}

}  // namespace kalvex::thread
