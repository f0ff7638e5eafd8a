#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/audit/action.hpp"

namespace kalvex::commands {

// Appends one entry to audit.log in the data directory, opening the log for
// this entry alone. Recording never disturbs the work it records: without a
// data directory, or when anything fails, nothing is written and nothing is
// reported. `document` is recorded by its file name only.
void audit_event(audit::AuditAction action, bool success,
                 std::optional<std::string_view> error = std::nullopt,
                 const std::optional<std::filesystem::path>& document = std::nullopt,
                 std::optional<std::string_view> thumbprint = std::nullopt,
                 std::optional<std::string_view> level = std::nullopt,
                 std::optional<std::string_view> role_name = std::nullopt);

// The last component of a path as text (invalid UTF-8 replaced); none for a
// path that ends at its root or at "..".
std::optional<std::string> document_file_name(const std::filesystem::path& document);

}  // namespace kalvex::commands
