#pragma once

#include <expected>
#include <optional>
#include <string>

#include "app/commands/verify/pick_file.hpp"
#include "platform/shell/call.hpp"

namespace kalvex::commands::verify {

// One signed file, asked for when `path` is none, and for a detached CMS
// signature its original, asked for when `original_path` is none: the
// VerifyDto record, null when the first dialog is cancelled, or the text of
// a dialog or reading failure.
std::expected<shell::Json, std::string> verify_document(const AskPath& ask,
                                                        std::optional<std::string> path,
                                                        std::optional<std::string> original_path);

}  // namespace kalvex::commands::verify
