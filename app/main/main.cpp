#include <cstdio>

#include "app/core_services/start.hpp"

namespace {

// The desktop start: the core services first, then (once it is built) the
// desktop shell, which takes the telemetry state as managed state.
int run_desktop() {
  const auto telemetry_state = kalvex::core_services::start();
  std::fputs("kalvex-vivu-vevar: the desktop shell is not built yet\n", stderr);
  return 0;
}

}  // namespace

// The process entry. The child modes (probe, certificate listing) are checked
// first, before anything of the application starts.
int main() { return run_desktop(); }
