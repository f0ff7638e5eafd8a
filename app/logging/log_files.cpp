/*
 * Names, finds and prunes the log files, and holds small helpers for dates and shortened texts.
 * The name format ties the functions together: log_file_name() writes prefix, date and index,
 * highest_index_for() reads the index back, and prune_matching() relies on the names sorting by
 * date. Directory errors are not reported; they just give fewer or no entries.
 */
#include "app/logging/log_files.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "core/app_dirs/paths.hpp"
#include "core/audit/audit_log.hpp"
#include "base/utf8.hpp"

namespace kalvex::logging {
namespace {

// Digits with an optional leading '+', no overflow of 32 bits.
std::optional<std::uint32_t> parse_index(std::string_view text) {
  // from_chars accepts no leading '+', so it is taken off first. The digit test then refuses "",
  // "+" and "++1".
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Catches overflow: 4294967295 is accepted, 4294967296 is not.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The directory's readable entries whose names are valid text; empty when it
// cannot be listed.
std::vector<std::filesystem::directory_entry> text_entries(const std::filesystem::path& dir) {
  std::vector<std::filesystem::directory_entry> out;
  std::error_code error;
  std::filesystem::directory_iterator it(dir, error);
  if (error) return out;
  for (const auto end = std::filesystem::directory_iterator(); it != end; it.increment(error)) {
    if (error) break;
    if (utf8::is_valid(it->path().filename().native())) out.push_back(*it);
  }
  return out;
}

}  // namespace

std::optional<std::filesystem::path> log_dir() {
  auto dir = app_dirs::app_data_dir();
  if (!dir) return std::nullopt;
  return *dir / "logs";
}

std::string log_file_name(std::string_view date, std::uint32_t index) {
  // The padding is a minimum width: index 7 gives "007", 1000 gives "1000".
  return fmt::format("{}.{}.{:03d}.log", kLogFilePrefix, date, index);
}

std::uint32_t highest_index_for(const std::filesystem::path& dir, std::string_view date) {
  const std::string head = fmt::format("{}.{}.", kLogFilePrefix, date);
  constexpr std::string_view kTail = ".log";
  std::uint32_t highest = 0;
  for (const auto& entry : text_entries(dir)) {
    const std::string name = entry.path().filename().native();
    // The length test keeps head and tail from sharing a dot. "kalvex-rivadavu.2026-12-17.log" has
    // 30 bytes and matches both the 27-byte head and the 4-byte tail; without the test, the length
    // computed for the middle part would wrap below zero.
    if (name.size() < head.size() + kTail.size() || !name.starts_with(head) ||
        !name.ends_with(kTail)) {
      continue;
    }
    const std::string_view middle =
        std::string_view(name).substr(head.size(), name.size() - head.size() - kTail.size());
    if (const auto index = parse_index(middle)) highest = std::max(highest, *index);
  }
  return highest;
}

std::vector<std::filesystem::path> prune_matching(const std::filesystem::path& dir,
                                                  std::string_view prefix, std::size_t keep) {
  std::vector<std::filesystem::path> matching;
  for (const auto& entry : text_entries(dir)) {
    std::error_code error;
    if (entry.path().filename().native().starts_with(prefix) && entry.is_regular_file(error)) {
      matching.push_back(entry.path());
    }
  }
  // Also protects the subtraction below, which is unsigned.
  if (matching.size() <= keep) return {};
  std::ranges::sort(matching, [](const auto& a, const auto& b) {
    return a.filename().native() < b.filename().native();
  });
  // Cuts the sorted list down to the files to delete: with 10 matches and keep 7, the first 3
  // remain.
  matching.resize(matching.size() - keep);
  for (const auto& path : matching) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
  return matching;
}

std::string date_of(std::string_view rfc3339) {
  if (rfc3339.size() < 10) return "1970-01-01";
  return std::string(rfc3339.substr(0, 10));
}

std::string today_utc() { return date_of(audit::now_utc_rfc3339()); }

std::string short_for_audit(std::string_view text, std::size_t limit) {
  // Made valid first, because the length and prefix calls below count characters, not bytes. The
  // dots come on top of the limit: "abcdefg" with limit 5 becomes "abcde...".
  const std::string valid = utf8::is_valid(text) ? std::string(text) : utf8::lossy(text);
  if (utf8::length(valid) <= limit) return valid;
  return std::string(utf8::prefix(valid, limit)) + "...";
}

}  // namespace kalvex::logging
