#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvex::logging {

inline constexpr std::string_view kLogFilePrefix = "kalvex-rivadavu";

// `logs` in the data directory; none without a data directory.
std::optional<std::filesystem::path> log_dir();

// "kalvex-rivadavu.2026-12-17.000.log"; the index has at least three digits.
std::string log_file_name(std::string_view date, std::uint32_t index);

// The highest index among `dir`'s log files of `date` (a middle part of
// digits with an optional leading '+', fitting 32 bits); 0 when there is none
// or the directory cannot be listed.
std::uint32_t highest_index_for(const std::filesystem::path& dir, std::string_view date);

// Keeps the newest `keep` regular files whose names begin with `prefix`
// (names sorted by bytes, the smallest removed first); returns the removed
// paths. Removal failures are ignored.
std::vector<std::filesystem::path> prune_matching(const std::filesystem::path& dir,
                                                  std::string_view prefix, std::size_t keep);

// The date part of an RFC 3339 UTC text, "1970-01-01" when it is too short.
std::string date_of(std::string_view rfc3339);

// Today's UTC date, "2026-12-17".
std::string today_utc();

// The first `limit` characters (Unicode scalar values) of the text, followed
// by "..." when it had more. Invalid UTF-8 is replaced first.
std::string short_for_audit(std::string_view text, std::size_t limit);

}  // namespace kalvex::logging
