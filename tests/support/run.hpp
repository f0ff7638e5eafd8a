#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/bytes.hpp"
#include "platform/process/child.hpp"

namespace kalvex::testing {

struct RunResult {
  process::ExitStatus status;
  std::string out;
  std::string err;
};

struct RunOptions {
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  Bytes input;  // written to the program's standard input, which is then closed
  // Past this the program and whatever it started are killed; what they wrote
  // until then is kept. None: no limit.
  std::optional<std::chrono::milliseconds> timeout;
};

// Runs a program to its end and gathers both of its output streams; the error
// says why it could not be started.
std::expected<RunResult, std::string> run(const std::filesystem::path& program,
                                          std::vector<std::string> args,
                                          const RunOptions& options = {});

}  // namespace kalvex::testing
