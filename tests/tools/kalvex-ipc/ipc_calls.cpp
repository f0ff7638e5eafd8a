/*
 * Runs a batch of calls through the tool in a given home and picks the value out of a reply, so
 * that a reply of the wrong kind shows up as a failed expectation and not as an exception.
 */
#include "tests/tools/kalvex-ipc/ipc_calls.hpp"

#include <gtest/gtest.h>

#include "tests/tools/kalvex-ipc/tool_run.hpp"

namespace kalvex::testing::ipc {
namespace {

// Looks the key up before indexing, since operator[] on a const object must not be given a missing
// key. The fallback null is static because the caller gets a reference that has to outlive this
// call.
const Json& member(const Json& reply, const char* key) {
  EXPECT_TRUE(reply.contains(key)) << reply.dump();
  static const Json none;
  return reply.contains(key) ? reply[key] : none;
}

}  // namespace

std::vector<Json> replies(
    const TempDir& home, const std::vector<Json>& calls,
    const std::vector<std::pair<std::string, std::optional<std::string>>>& env) {
  std::vector<std::pair<std::string, std::optional<std::string>>> all = {
      {"HOME", home.path().string()},
      {"KALVEX_DIALOG_ANSWERS", (home / "dialog-answers").string()}};
  all.insert(all.end(), env.begin(), env.end());
  auto out = replies_of(run_kalvex_ipc(calls, std::move(all)));
  // A wrong count fails the test but does not stop it, so the vector may be shorter than the
  // calls.
  EXPECT_EQ(out.size(), calls.size());
  return out;
}

Json call(std::string_view cmd, Json args) { return Json{{"cmd", cmd}, {"args", std::move(args)}}; }

const Json& ok(const Json& reply) { return member(reply, "ok"); }
const Json& err(const Json& reply) { return member(reply, "err"); }

}  // namespace kalvex::testing::ipc
