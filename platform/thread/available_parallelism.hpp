#pragma once

#include <cstddef>

namespace kalvex::thread {

// What a process assumes when the system does not say how many CPUs it has.
inline constexpr std::size_t kFallbackParallelism = 4;

// The number of CPUs this process may run on (its affinity mask, which a
// container or taskset narrows), else kFallbackParallelism.
std::size_t available_parallelism();

}  // namespace kalvex::thread
