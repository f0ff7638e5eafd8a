#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/run.hpp"

namespace kalvex::testing {

// Runs kalvex-ipc on these calls, one JSON line each, with the environment
// added to the test's own; every line it printed, parsed. A tool that cannot
// be run or exits otherwise than with 0 fails the test. With a `launcher`
// (a program and its arguments) that program is run instead, with
// kalvex-ipc's path as its last argument, and must end the way kalvex-ipc does.
inline std::vector<nlohmann::ordered_json> run_kalvex_ipc(
    const std::vector<nlohmann::ordered_json>& calls,
    std::vector<std::pair<std::string, std::optional<std::string>>> env,
    std::vector<std::string> launcher = {}) {
  std::string input;
  for (const auto& call : calls) input += call.dump() + "\n";
  RunOptions options;
  options.env = std::move(env);
  options.input = to_bytes(input);
  options.timeout = std::chrono::seconds(60);
  std::filesystem::path program = KALVEX_BIN_DIR "/kalvex-ipc";
  if (!launcher.empty()) {
    launcher.push_back(program.string());
    program = launcher.front();
    launcher.erase(launcher.begin());
  }
  const auto result = run(program, std::move(launcher), options);
  EXPECT_TRUE(result) << result.error();
  if (!result) return {};
  EXPECT_EQ(result->status.code, 0) << result->err;
  std::vector<nlohmann::ordered_json> lines;
  std::istringstream out(result->out);
  for (std::string line; std::getline(out, line);) {
    lines.push_back(nlohmann::ordered_json::parse(line));
  }
  return lines;
}

// The reply lines only, events and channel messages left out.
inline std::vector<nlohmann::ordered_json> replies_of(std::vector<nlohmann::ordered_json> lines) {
  std::erase_if(
      lines, [](const auto& line) { return line.contains("event") || line.contains("channel"); });
  return lines;
}

}  // namespace kalvex::testing
