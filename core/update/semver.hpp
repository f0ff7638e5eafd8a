#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Versions of the application in SemVer 2.0 form ("0.3.10", "0.3.2-rc.1",
// "1.0.0+build.5") and their precedence; build metadata is read and ignored.
namespace kalvex::update {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> prerelease;  // dot-separated identifiers, none for a release
};

// None for text that is not a SemVer 2.0 version (leading zeros, empty
// identifiers, a "v" prefix, blanks).
std::optional<Version> parse_version(std::string_view text);

// Precedence: numbers first, then a release above its pre-releases, then the
// pre-release identifiers one by one (numeric below alphanumeric, numbers by
// value, text by bytes, a shorter list below a longer one it begins).
std::strong_ordering compare(const Version& a, const Version& b);

}  // namespace kalvex::update
