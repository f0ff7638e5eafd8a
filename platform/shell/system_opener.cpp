/*
 * Opens a target by running xdg-open and blocking until it ends, unless the test hook takes the
 * target first.
 */
#include "platform/shell/system_opener.hpp"

#include <fmt/format.h>

#include "platform/process/child.hpp"
#include "platform/shell/test_hooks.hpp"

namespace kalvex::shell {

std::expected<void, std::string> run_system_opener(std::string_view target) {
  // A set hook decides the outcome, failure included, and no process is started.
  if (auto logged = test_hooks::log_opened(target)) return *logged;
  process::SpawnOptions options;
  options.program = "/usr/bin/xdg-open";
  // The target is one element of the list, so spaces or shell characters in it are not split or
  // expanded.
  options.args = {std::string(target)};
  options.pipe_stdin = false;
  options.pipe_output = false;
  auto child = process::Child::spawn(options);
  if (!child)
    return std::unexpected(fmt::format("xdg-open could not start: {}", display(child.error())));
  const process::ExitStatus status = child->wait();
  if (status.success()) return {};
  if (status.signal)
    return std::unexpected(fmt::format("xdg-open was ended by signal {}", *status.signal));
  return std::unexpected(fmt::format("xdg-open exited with status {}", status.code.value_or(-1)));
}

}  // namespace kalvex::shell
