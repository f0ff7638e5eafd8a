#pragma once

#include <expected>
#include <optional>
#include <string>
#include <variant>

#include "base/json.hpp"

// Where a sign request's signature timestamp comes from, as the page sends
// it: {"kind":"kalvex"} for the service's proxy, or {"kind":"direct",
// "url":...,"use_stored_credential":bool} for an authority by URL.
namespace kalvex::commands::timestamp {

struct KalvexProxy {};

struct DirectTsa {
  std::string url;
  bool use_stored_credential = false;  // send the credential stored for `url`
};

using TimestampSource = std::variant<KalvexProxy, DirectTsa>;

// A missing value or null is an absent source. The error is the reader's
// text ("missing field `kind`", "unknown variant `x`, expected `kalvex` or
// `direct`", "invalid type: ..."); keys other than the variant's are ignored.
std::expected<std::optional<TimestampSource>, std::string> deserialize_timestamp_source(
    const json::Value* value);

}  // namespace kalvex::commands::timestamp
