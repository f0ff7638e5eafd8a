#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/dispatch/command.hpp"

// The shell's native file dialogs as the command bodies await them.
namespace kalvex::dispatch {

// The chosen local path, none when the user cancelled, or the error text:
// `closed_text` when the dialog ended without an answer, "Seçilen konum
// yerel bir dosya yolu değil." for a choice that is not a local path.
// What the page is told when a dialog ends without an answer.
inline constexpr std::string_view kOpenDialogClosed =
    "Dosya seçme penceresi beklenmedik şekilde kapandı";
inline constexpr std::string_view kSaveDialogClosed =
    "Kaydetme penceresi beklenmedik şekilde kapandı";

using LocalPathAnswer = std::expected<std::optional<std::filesystem::path>, std::string>;

LocalPathAnswer ask_local_path(Invocation& in, shell::FileDialog dialog,
                               std::string_view closed_text);

// An answer as a local path: an absolute path as it is, a file URL whose host
// is empty or "localhost" as its decoded path; none for anything else.
std::optional<std::filesystem::path> local_path(const std::filesystem::path& answer);

}  // namespace kalvex::dispatch
