#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell/shell.hpp"

namespace kalvex::commands::verify {

// The chosen local path, none when the user cancelled, or the error text.
using PathAnswer = std::expected<std::optional<std::filesystem::path>, std::string>;

// Shows a native dialog parented to the main window and waits for its answer;
// `closed_text` is the error when the dialog ends without one.
using AskPath = std::function<PathAnswer(shell::FileDialog dialog, std::string_view closed_text)>;

// One file; with `extensions` ("pdf", ...) a single filter named
// `filter_name`, without them no filter.
PathAnswer pick_file(const AskPath& ask, std::string title, std::string filter_name,
                     const std::vector<std::string_view>& extensions);

// One folder.
PathAnswer pick_folder(const AskPath& ask, std::string title);

}  // namespace kalvex::commands::verify
