/*
 * Turns the loose arguments of one audited action into an AuditEntry and hands it to
 * append_to_data_dir. The views are copied into owned strings on the way, and a document path is
 * cut down to its last component, so its folder never reaches the entry.
 */
#include "app/commands/audit/audit_event.hpp"

#include "core/audit/audit_log.hpp"
#include "core/audit/data_dir_log.hpp"
#include "base/utf8.hpp"

namespace kalvex::commands {
namespace {

std::optional<std::string> owned(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  return std::string(*text);
}

}  // namespace

std::optional<std::string> document_file_name(const std::filesystem::path& document) {
  // Trailing separators and "." components do not hide the name before them.
  std::optional<std::string> last;
  for (const auto& part : document.relative_path()) {
    const std::string& text = part.native();
    // "/a/belge.pdf/./" splits into "a", "belge.pdf", "." and an empty part; skipping the last two
    // leaves "belge.pdf".
    if (text.empty() || text == ".") continue;
    last = text;
  }
  // Only the final name is tested: "../a" still gives "a", while "a/.." and "/" give none.
  if (!last || *last == "..") return std::nullopt;
  return utf8::lossy(*last);
}

void audit_event(audit::AuditAction action, bool success, std::optional<std::string_view> error,
                 const std::optional<std::filesystem::path>& document,
                 std::optional<std::string_view> thumbprint, std::optional<std::string_view> level,
                 std::optional<std::string_view> role_name) {
  audit::AuditEntry entry;
  entry.ts = audit::now_utc_rfc3339();
  entry.action = action;
  entry.success = success;
  entry.error = owned(error);
  entry.cert_thumbprint = owned(thumbprint);
  entry.pades_level = owned(level);
  entry.role_name = owned(role_name);
  if (document) entry.file = document_file_name(*document);
  audit::append_to_data_dir(entry);
}

}  // namespace kalvex::commands
