/*
 * Builds the JSON text of each outgoing message by placing already serialized parts into fixed
 * templates, where doubled braces stand for literal ones.
 */
#include "platform/shell/wire.hpp"

#include <fmt/format.h>

namespace kalvex::shell::wire {

std::string json_text(const Json& value) {
  // Compact output; invalid UTF-8 becomes the replacement character, where the default handler
  // would throw.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// `value_text` must already be JSON, as it goes in unescaped: id 7, true and "[1]" give
// {"t":"r","id":7,"ok":true,"v":[1]}.
std::string reply(const Json& id, bool ok, std::string_view value_text) {
  return fmt::format(R"({{"t":"r","id":{},"ok":{},"v":{}}})", json_text(id), ok, value_text);
}

std::string blob_reply(const Json& id, std::string_view token) {
  return fmt::format(R"({{"t":"r","id":{},"ok":true,"blob":"{}"}})", json_text(id), token);
}

std::string channel_message(std::uint64_t channel, std::uint64_t index, const Json& value) {
  return fmt::format(R"({{"t":"c","ch":{},"i":{},"v":{}}})", channel, index, json_text(value));
}

std::string channel_end(std::uint64_t channel, std::uint64_t count) {
  return fmt::format(R"({{"t":"ce","ch":{},"n":{}}})", channel, count);
}

std::string event(std::string_view name, const Json& payload) {
  // The name passes through Json to be quoted and escaped.
  return fmt::format(R"({{"t":"ev","name":{},"v":{}}})", json_text(Json(name)), json_text(payload));
}

}  // namespace kalvex::shell::wire
