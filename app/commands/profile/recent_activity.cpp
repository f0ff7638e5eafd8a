#include "app/commands/profile/recent_activity.hpp"

#include <algorithm>
#include <array>

#include "base/file.hpp"
#include "base/utf8.hpp"
#include "core/app_dirs/paths.hpp"
#include "core/audit/audit_log.hpp"

namespace kalvex::commands::profile {
namespace {

using Value = nlohmann::json;

constexpr std::uint32_t kDefaultLimit = 20;
constexpr std::uint32_t kMaxLimit = 100;

// Entries written with success beside a signature's own entry: they note a
// decision about that signature and are no signature of their own.
constexpr std::array<std::string_view, 2> kNotePrefixes = {"CERT_GATE_OVERRIDE_",
                                                           "ROTATED_PAGE_VISIBLE_"};

std::optional<std::string> text_member(const Value& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

bool is_note(const std::optional<std::string>& error) {
  return error && std::ranges::any_of(kNotePrefixes, [&](std::string_view prefix) {
           return error->starts_with(prefix);
         });
}

// A line worth parsing: one whose action could be "sign_pdf". Without an
// escape the name stands in the line as it is; the full parse decides.
bool may_be_signature(std::string_view line) {
  return line.find("sign_pdf") != std::string_view::npos ||
         line.find("\\u") != std::string_view::npos;
}

std::optional<RecentActivity> signature_of(std::string_view line) {
  if (!may_be_signature(line)) return std::nullopt;
  const Value value = Value::parse(line, nullptr, /*allow_exceptions=*/false);
  if (!value.is_object()) return std::nullopt;
  if (text_member(value, "action") != "sign_pdf") return std::nullopt;
  const auto success = value.find("success");
  RecentActivity out{text_member(value, "ts").value_or(""), text_member(value, "file"),
                     success != value.end() && success->is_boolean() && success->get<bool>(),
                     text_member(value, "error"), text_member(value, "pades_level")};
  if (is_note(out.error)) return std::nullopt;
  return out;
}

}  // namespace

std::uint32_t effective_limit(std::optional<std::uint32_t> limit) {
  return limit ? std::min(*limit, kMaxLimit) : kDefaultLimit;
}

// Walks the lines from the last one back, so the newest entries come first
// and the walk ends as soon as the list is full.
std::vector<RecentActivity> recent_sign_events_in(std::string_view log_text, std::uint32_t limit) {
  std::vector<RecentActivity> out;
  std::size_t end = log_text.size();
  while (out.size() < limit && end > 0) {
    const std::size_t feed = log_text.rfind('\n', end - 1);
    const std::size_t begin = feed == std::string_view::npos ? 0 : feed + 1;
    std::string_view line = log_text.substr(begin, end - begin);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (auto event = signature_of(line)) out.push_back(std::move(*event));
    end = feed == std::string_view::npos ? 0 : feed;
  }
  return out;
}

std::vector<RecentActivity> recent_sign_events(std::uint32_t limit) {
  if (limit == 0) return {};
  const auto dir = app_dirs::app_data_dir();
  if (!dir) return {};
  const auto bytes = file::read_all(*dir / audit::kAuditFileName);
  if (!bytes) return {};
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (!utf8::is_valid(text)) return {};
  return recent_sign_events_in(text, limit);
}

nlohmann::ordered_json to_json(const std::vector<RecentActivity>& events) {
  const auto optional = [](const std::optional<std::string>& text) {
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
  };
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const RecentActivity& e : events) {
    nlohmann::ordered_json item = nlohmann::ordered_json::object();
    item["ts"] = e.ts;
    item["file"] = optional(e.file);
    item["success"] = e.success;
    item["error"] = optional(e.error);
    item["pades_level"] = optional(e.pades_level);
    out.push_back(std::move(item));
  }
  return out;
}

}  // namespace kalvex::commands::profile
