#include "core/audit/entry.hpp"

#include "base/json.hpp"

namespace kalvex::audit {
namespace {

// Appends `"key":value` with the comma that separates it from the previous
// member. The JSON writer reports invalid UTF-8 by throwing; that is turned
// into a Serialize error here.
void append_member(std::string& line, std::string_view key, const json::Value& value) {
  if (line.size() > 1) line += ',';
  line += json::Value(std::string(key)).dump();
  line += ':';
  line += value.dump();
}

void append_optional(std::string& line, std::string_view key,
                     const std::optional<std::string>& value) {
  if (value) append_member(line, key, *value);
}

}  // namespace

AuditResult<std::string> entry_line(const AuditEntry& entry) {
  std::string line = "{";
  try {
    append_member(line, "ts", entry.ts);
    append_member(line, "action", std::string(action_name(entry.action)));
    append_optional(line, "demand_id", entry.demand_id);
    append_optional(line, "cert_thumbprint", entry.cert_thumbprint);
    append_member(line, "success", entry.success);
    append_optional(line, "error", entry.error);
    append_optional(line, "file", entry.file);
    append_optional(line, "pades_level", entry.pades_level);
    append_optional(line, "role_name", entry.role_name);
  } catch (const json::Value::exception& e) {
    return std::unexpected(AuditError{AuditErrorKind::Serialize, {}, e.what()});
  }
  line += "}\n";
  return line;
}

}  // namespace kalvex::audit
