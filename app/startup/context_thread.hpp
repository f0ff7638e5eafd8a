#pragma once

#include <cstddef>
#include <expected>

#include "app/context/application_context.hpp"

namespace kalvex::startup {

inline constexpr std::size_t kContextThreadStack = std::size_t{8} << 20;
inline constexpr int kContextFailureExit = 101;

// Builds the application context from the embedded assets on a thread of its
// own with an 8 MiB stack and waits for it. When the thread cannot be
// created or the building fails, says so on standard error and answers the
// exit code 101 (nothing logs yet).
std::expected<context::ApplicationContext, int> build_context_on_its_thread();

}  // namespace kalvex::startup
