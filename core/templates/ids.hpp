#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.hpp"

// Record ids: the rule for ids that become file names, and new ids as ULIDs.
namespace kalvex::templates::ids {

// 1 to 64 bytes, each an ASCII letter, digit, '_' or '-'. Byte-exact: "Abc"
// and "abc" are two ids.
bool is_safe_id(std::string_view id);

// The 26 Crockford base-32 characters of a ULID: the low 48 bits of the
// Unix time in milliseconds (0 before 1970), then the ten random bytes.
std::string ulid_text(std::chrono::sys_time<std::chrono::milliseconds> now,
                      const std::array<std::uint8_t, 10>& random);

// Bytes from a secure random source, none when it fails.
using RandomSource = std::function<std::optional<Bytes>(std::size_t count)>;
RandomSource system_random();

// A new ULID at the wall clock's time. A random source that fails ends the
// process with "OS entropy source unavailable": an id must never be
// guessable or partial.
std::string new_ulid(const RandomSource& random = system_random());

}  // namespace kalvex::templates::ids
