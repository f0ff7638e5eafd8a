/*
 * Starts a program with this process's own arguments, read back from the kernel, and returns
 * without waiting for it.
 */
#include "platform/shell/restart.hpp"

#include <spawn.h>

#include <cstring>
#include <vector>

#include "base/file.hpp"

extern char** environ;

namespace kalvex::shell {
namespace {

// This process's arguments after argv[0], from the kernel's copy of them.
std::vector<std::string> own_arguments() {
  // The kernel ends each argument with a NUL, so "app\0--x\0" gives "app" and "--x", and empty
  // arguments survive. An unreadable file gives no arguments.
  std::vector<std::string> arguments;
  const auto bytes = file::read_all("/proc/self/cmdline");
  if (!bytes) return arguments;
  const std::string_view text = as_text(*bytes);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\0', start), text.size());
    arguments.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return arguments;
}

}  // namespace

std::expected<void, std::string> start_again(const std::filesystem::path& program) {
  std::vector<std::string> arguments = own_arguments();
  arguments.insert(arguments.begin(), program.string());
  // These pointers reach into the strings of `arguments`, which must not change or go before the
  // spawn returns.
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns the error number itself and does not report through errno.
  const int error = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (error != 0) return std::unexpected(std::string(std::strerror(error)));
  return {};
}

}  // namespace kalvex::shell
