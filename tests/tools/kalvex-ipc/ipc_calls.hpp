#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.hpp"

// Calls through build/bin/kalvex-ipc in a home of their own, and their replies.
namespace kalvex::testing::ipc {

using Json = nlohmann::ordered_json;

// The reply lines of one run of the tool in `home` (events left out), with
// dialogs answered from `home`/dialog-answers and `env` set besides.
std::vector<Json> replies(
    const TempDir& home, const std::vector<Json>& calls,
    const std::vector<std::pair<std::string, std::optional<std::string>>>& env = {});

Json call(std::string_view cmd, Json args = Json::object());

// The value of an {"ok": v} reply, or of an {"err": v} one; a failed
// expectation (and null) for the other kind.
const Json& ok(const Json& reply);
const Json& err(const Json& reply);

}  // namespace kalvex::testing::ipc
