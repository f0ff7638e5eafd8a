#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/shell/call.hpp"

// The JSON texts of the messages a view's page receives (view_hub.hpp lists
// them). Texts that are not valid UTF-8 are written with U+FFFD in place of
// the bad bytes rather than failing the message.
namespace kalvex::shell::wire {

std::string json_text(const Json& value);

std::string reply(const Json& id, bool ok, std::string_view value_text);
std::string blob_reply(const Json& id, std::string_view token);
std::string channel_message(std::uint64_t channel, std::uint64_t index, const Json& value);
std::string channel_end(std::uint64_t channel, std::uint64_t count);
std::string event(std::string_view name, const Json& payload);

}  // namespace kalvex::shell::wire
