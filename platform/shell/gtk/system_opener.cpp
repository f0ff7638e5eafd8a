#include "platform/shell/gtk/system_opener.hpp"

#include <chrono>

#include "platform/process/child.hpp"
#include "platform/process/pipe_reader.hpp"

namespace kalvex::shell::gtk {

namespace {

constexpr char kOpener[] = "/usr/bin/xdg-open";
// The opener hands the target to a desktop program that may keep its output
// pipes open; what it wrote before ending is all we wait for.
constexpr std::chrono::milliseconds kOutputGrace{200};

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

std::expected<void, std::string> open_with_system_opener(std::string_view target) {
  auto child = process::Child::spawn(
      {.program = kOpener, .args = {std::string(target)}, .env = {}, .pipe_stdin = false});
  if (!child)
    return std::unexpected(std::string("xdg-open could not be started: ") + display(child.error()));
  process::PipeReader out(child->release_stdout());
  process::PipeReader err(child->release_stderr());
  const process::ExitStatus status = child->wait();
  out.finish(kOutputGrace);
  const std::string said = trimmed(std::string(as_text(err.finish(kOutputGrace))));
  if (status.success()) return {};
  std::string text =
      status.code ? "xdg-open exited with " + std::to_string(*status.code)
                  : "xdg-open was ended by signal " + std::to_string(status.signal.value_or(0));
  if (!said.empty()) text += ": " + said;
  return std::unexpected(text);
}

}  // namespace kalvex::shell::gtk
