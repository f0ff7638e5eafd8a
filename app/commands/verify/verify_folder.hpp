#pragma once

#include <expected>
#include <optional>
#include <string>

#include "app/commands/verify/pick_file.hpp"
#include "platform/shell/call.hpp"

namespace kalvex::commands::verify {

// Every signed file of one folder level, the folder asked for when `dir` is
// none: the BulkVerifyResult record, null when the dialog is cancelled, or
// the text of a dialog failure or of a folder that cannot be listed. A file
// that cannot be read is an entry of its own.
std::expected<shell::Json, std::string> verify_folder(const AskPath& ask,
                                                      std::optional<std::string> dir);

}  // namespace kalvex::commands::verify
