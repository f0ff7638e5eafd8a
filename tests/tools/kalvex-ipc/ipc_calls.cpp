#include "tests/tools/kalvex-ipc/ipc_calls.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/run.hpp"

namespace kalvex::testing::ipc {
namespace {

const std::filesystem::path kTool = KALVEX_BIN_DIR "/kalvex-ipc";

const Json& member(const Json& reply, const char* key) {
  EXPECT_TRUE(reply.contains(key)) << reply.dump();
  static const Json none;
  return reply.contains(key) ? reply[key] : none;
}

}  // namespace

std::vector<Json> replies(
    const TempDir& home, const std::vector<Json>& calls,
    const std::vector<std::pair<std::string, std::optional<std::string>>>& env) {
  std::string input;
  for (const Json& c : calls) input += c.dump() + "\n";
  RunOptions options;
  options.env = {{"HOME", home.path().string()},
                 {"KALVEX_DIALOG_ANSWERS", (home / "dialog-answers").string()}};
  options.env.insert(options.env.end(), env.begin(), env.end());
  options.input = to_bytes(input);
  options.timeout = std::chrono::seconds(60);
  const auto result = run(kTool, {}, options);
  EXPECT_TRUE(result) << result.error();
  if (!result) return {};
  EXPECT_EQ(result->status.code, 0) << result->err;
  std::vector<Json> out;
  std::istringstream lines(result->out);
  for (std::string line; std::getline(lines, line);) {
    Json parsed = Json::parse(line);
    if (!parsed.contains("event")) out.push_back(std::move(parsed));
  }
  EXPECT_EQ(out.size(), calls.size()) << result->out;
  return out;
}

Json call(std::string_view cmd, Json args) { return Json{{"cmd", cmd}, {"args", std::move(args)}}; }

const Json& ok(const Json& reply) { return member(reply, "ok"); }
const Json& err(const Json& reply) { return member(reply, "err"); }

}  // namespace kalvex::testing::ipc
