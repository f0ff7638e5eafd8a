#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The profile's recent signatures, read back from the audit log.
namespace kalvex::commands::profile {

struct RecentActivity {
  std::string ts;
  std::optional<std::string> file;
  bool success = false;
  std::optional<std::string> error;
  std::optional<std::string> pades_level;
};

// The page's limit: 20 when absent, never more than 100.
std::uint32_t effective_limit(std::optional<std::uint32_t> limit);

// The last `limit` single-document signatures of the log text, newest first.
// Lines that are no JSON object or of another action are skipped, and so are
// the notes written beside a signature's own entry.
std::vector<RecentActivity> recent_sign_events_in(std::string_view log_text, std::uint32_t limit);

// As above, from audit.log of the data directory; empty when it is missing,
// unreadable or not UTF-8.
std::vector<RecentActivity> recent_sign_events(std::uint32_t limit);

// A JSON array of {ts, file, success, error, pades_level}.
nlohmann::ordered_json to_json(const std::vector<RecentActivity>& events);

}  // namespace kalvex::commands::profile
