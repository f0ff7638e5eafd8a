#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kalvex::verify::timestamp {

// Unix seconds of a genTime text read loosely: trailing "Z"s go, then the
// first 14 digits of the leading digit run are the date and time taken as
// UTC. A fraction and a written offset are ignored. None with fewer than 14
// digits or a date or time that does not exist.
std::optional<std::int64_t> gentime_to_unix(std::string_view gen_time);

}  // namespace kalvex::verify::timestamp
