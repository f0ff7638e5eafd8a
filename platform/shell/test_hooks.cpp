/*
 * Lets tests stand in for the user and the desktop through two environment variables. One names a
 * file of dialog answers, read line by line through a counter the whole process shares; the other
 * names a file that collects opened targets. Built without KALVEX_TEST_HOOKS, both functions only
 * return none, so callers need no condition of their own.
 */
#include "platform/shell/test_hooks.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "base/file.hpp"

namespace kalvex::shell::test_hooks {

#if KALVEX_TEST_HOOKS
namespace {

// A variable set to the empty string counts as not set.
const char* hook(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// The line'th line of the file (0-based), without its line end.
std::optional<std::string> line_of(const char* path, std::size_t line) {
  const auto bytes = file::read_all(path);
  if (!bytes) return std::nullopt;
  const std::string_view text = as_text(*bytes);
  std::size_t start = 0;
  for (std::size_t i = 0; i < line; ++i) {
    start = text.find('\n', start);
    if (start == std::string_view::npos) return std::nullopt;
    ++start;
  }
  if (start >= text.size()) return std::nullopt;
  std::string_view found = text.substr(start, text.find('\n', start) - start);
  if (found.ends_with('\r')) found.remove_suffix(1);
  return std::string(found);
}

// An empty choice means cancelled, while an absent one means no answer. Empty fields are skipped,
// so "/a", two TABs and "/b" give two paths, and an empty line is a cancel.
HookedDialog parse_answer(std::string_view line) {
  if (line == "closed") return {std::nullopt};
  DialogChoice paths;
  if (line == "cancel") return {paths};
  std::size_t start = 0;
  while (start <= line.size()) {
    const std::size_t tab = std::min(line.find('\t', start), line.size());
    if (tab > start) paths.emplace_back(std::string(line.substr(start, tab - start)));
    start = tab + 1;
  }
  return {paths};
}

}  // namespace

std::optional<HookedDialog> next_dialog_answer() {
  const char* path = hook("KALVEX_DIALOG_ANSWERS");
  if (path == nullptr) return std::nullopt;
  static std::mutex mutex;
  static std::size_t next_line = 0;
  // The lock gives each dialog a line of its own. The counter advances even when the read fails,
  // and the file is read anew for each answer.
  std::lock_guard lock(mutex);
  const auto line = line_of(path, next_line++);
  return line ? parse_answer(*line) : HookedDialog{DialogChoice{}};
}

std::optional<std::expected<void, std::string>> log_opened(std::string_view target) {
  const char* path = hook("KALVEX_OPENER_LOG");
  if (path == nullptr) return std::nullopt;
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(IoError::from_errno(errno).text);
  const std::string line = std::string(target) + "\n";
  // The result is checked only after the close, so a failed write does not leak the descriptor.
  const auto written = file::write_fd(fd, as_bytes(line));
  ::close(fd);
  if (!written) return std::unexpected(written.error().text);
  return std::expected<void, std::string>{};
}

#else

std::optional<HookedDialog> next_dialog_answer() { return std::nullopt; }

std::optional<std::expected<void, std::string>> log_opened(std::string_view) {
  return std::nullopt;
}

#endif

}  // namespace kalvex::shell::test_hooks
