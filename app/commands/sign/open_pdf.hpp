#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kalvex::commands::sign {

// A native file dialog's answer: the chosen local path, none when the user
// cancelled, or the error text (the dialog vanished, a choice that is not a
// local path).
using DialogAnswer = std::expected<std::optional<std::filesystem::path>, std::string>;
using OpenPdfDialog = std::function<DialogAnswer()>;

// Reads the PDF at `path` (or the one the dialog answers when there is
// none), measures its pages and answers the JSON text
// {"path":..,"bytes_base64":..,"pages":[..]}, or "null" when the dialog was
// cancelled. Errors are the user's texts.
std::expected<std::string, std::string> open_pdf(const std::optional<std::string>& path,
                                                 const OpenPdfDialog& dialog);

}  // namespace kalvex::commands::sign
