/*
 * Scans the command line for one exact switch and answers shell settings when it is there; without
 * the test hooks the scan is compiled out.
 */
#include "app/startup/automation_argument.hpp"

#include <algorithm>
#include <string_view>

namespace kalvex::startup {

std::optional<shell::ShellSettings::Automation> automation_requested(
    [[maybe_unused]] int argc, [[maybe_unused]] char** argv,
    [[maybe_unused]] const context::ApplicationContext& context) {
#if KALVEX_TEST_HOOKS
  // The program name is skipped; std::min keeps the start from passing the end when argc is 0.
  const bool asked = std::any_of(argv + std::min(argc, 1), argv + argc, [](const char* arg) {
    return std::string_view(arg) == "--automation";
  });
  if (asked) return shell::ShellSettings::Automation{context.product_name, context.version};
#endif
  return std::nullopt;
}

}  // namespace kalvex::startup
