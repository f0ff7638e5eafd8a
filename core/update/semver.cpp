/*
 * Parses version text into three numbers and a list of pre-release identifiers, and ranks two
 * parsed versions. parse_version works from the back: it cuts off the build metadata, then the
 * pre-release, and splits what is left into the numbers. compare relies on what parsing let
 * through, above all on numeric identifiers without leading zeros, so a Version filled in by hand
 * must keep to that as well.
 */
#include "core/update/semver.hpp"

#include <algorithm>
#include <charconv>
#include <ranges>
#include <tuple>

namespace kalvex::update {
namespace {

bool is_digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// A numeric identifier: digits without a leading zero, fitting 64 bits.
std::optional<std::uint64_t> number(std::string_view text) {
  // "0" passes and "01" does not.
  if (!is_digits(text) || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The text is known to be digits, so what fails here is a value too large, such as
  // 18446744073709551616, which is 2 to the 64th.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool is_identifier(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// The parts between the separators; empty text is one empty part.
std::vector<std::string_view> split(std::string_view text, char at) {
  // views::split yields no part at all for empty text. Without this line "1.0.0-" would have no
  // identifier to reject and would pass as a release.
  if (text.empty()) return {text};
  std::vector<std::string_view> parts;
  for (const auto part : std::views::split(text, at)) parts.emplace_back(part.begin(), part.end());
  return parts;
}

std::strong_ordering compare_identifiers(const std::string& a, const std::string& b) {
  const bool a_numeric = is_digits(a);
  const bool b_numeric = is_digits(b);
  if (a_numeric && b_numeric) {
    // With no leading zeros, more digits mean a larger number: 9 ranks below 10, although the
    // bytes of "10" sort first. This also ranks numbers too long for 64 bits.
    if (a.size() != b.size()) return a.size() <=> b.size();  // no leading zeros
    return a.compare(b) <=> 0;
  }
  if (a_numeric != b_numeric)
    return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
  // The metadata has to go first because it may contain hyphens: 1.0.0+a-b would otherwise be
  // split at the hyphen. It is checked and then dropped, so versions differing only in it compare
  // equal.
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    if (!std::ranges::all_of(split(text.substr(plus + 1), '.'), is_identifier)) return std::nullopt;
    text = text.substr(0, plus);
  }
  std::string_view core = text;
  Version version;
  // Only the first hyphen separates; later ones belong to the identifiers, so 1.0.0-rc-1 has the
  // single identifier rc-1.
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    core = text.substr(0, dash);
    for (const auto id : split(text.substr(dash + 1), '.')) {
      // An identifier of digits alone must also be a valid number: 01 is refused, 0a is accepted.
      if (!is_identifier(id) || (is_digits(id) && !number(id))) return std::nullopt;
      version.prerelease.emplace_back(id);
    }
  }
  const auto numbers = split(core, '.');
  if (numbers.size() != 3) return std::nullopt;
  const auto major = number(numbers[0]);
  const auto minor = number(numbers[1]);
  const auto patch = number(numbers[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

std::strong_ordering compare(const Version& a, const Version& b) {
  if (const auto by_numbers =
          std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch);
      by_numbers != 0) {
    return by_numbers;
  }
  // A release ranks above its pre-releases.
  if (a.prerelease.empty() != b.prerelease.empty()) {
    return a.prerelease.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  // Runs to the end of the shorter list, and the first difference decides: rc.2 ranks below rc.10
  // because 2 is less than 10.
  for (std::size_t i = 0; i < std::min(a.prerelease.size(), b.prerelease.size()); ++i) {
    if (const auto order = compare_identifiers(a.prerelease[i], b.prerelease[i]); order != 0) {
      return order;
    }
  }
  // All shared identifiers are equal here, so rc ranks below rc.1. Two releases with the same
  // numbers compare 0 with 0 and are equal.
  return a.prerelease.size() <=> b.prerelease.size();
}

}  // namespace kalvex::update
