/*
 * Counts recent certificate-check overrides by reading the whole audit log and testing it line by
 * line. A line that is not a matching JSON object is skipped, while an unreadable file or invalid
 * UTF-8 anywhere in it gives 0.
 */
#include "core/override_stats/recent_overrides.hpp"

#include <chrono>
#include <string_view>

#include "base/file.hpp"
#include "base/json.hpp"
#include "base/utf8.hpp"
#include "core/app_dirs/paths.hpp"
#include "core/audit/audit_log.hpp"

namespace kalvex::override_stats {
namespace {

// 7 days of 86,400 seconds.
constexpr std::chrono::seconds kWindow{604'800};

bool is_recent_override(std::string_view line, time::Instant cutoff) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  const auto parsed = json::parse(line);
  if (!parsed || !parsed->value.is_object()) return false;
  const auto error = json::get_string(parsed->value, "error");
  const auto stamp = json::get_string(parsed->value, "ts");
  if (!error || !stamp || !error->starts_with("CERT_GATE_OVERRIDE_")) return false;
  const auto at = time::parse_rfc3339(*stamp);
  // There is no upper bound: an entry stamped exactly at the cutoff counts, and so does one
  // stamped later than now.
  return at && *at >= cutoff;
}

}  // namespace

std::uint32_t count_overrides_in(const std::filesystem::path& audit_log, time::Instant now) {
  const auto bytes = file::read_all(audit_log);
  if (!bytes || !utf8::is_valid(as_text(*bytes))) return 0;
  const time::Instant cutoff = now - kWindow;
  std::uint32_t count = 0;
  std::string_view rest = as_text(*bytes);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    // Without a final newline `end` is npos, so substr takes the whole rest and the last line is
    // still tested.
    if (is_recent_override(rest.substr(0, end), cutoff)) ++count;
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return count;
}

std::uint32_t recent_override_count() {
  const auto dir = app_dirs::app_data_dir();
  if (!dir) return 0;
  return count_overrides_in(*dir / audit::kAuditFileName, time::system_now());
}

}  // namespace kalvex::override_stats
