#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands/templates/reply.hpp"
#include "core/templates/bundle.hpp"

// template_export_bundle and template_export_to_path: a bundle built from
// the stores, handed back or written to a file the user picks.
namespace kalvex::commands::templates {

// The bundle of a stored template: the persons its slots name (first
// reference first, each once; missing ones left out) and the images its
// slots' and persons' appearances name (missing ones left out), with the
// checksum. Writes nothing.
std::expected<kalvex::templates::bundle::Bundle, std::string> build_export_bundle(
    std::string_view template_id);

Reply template_export_bundle(std::string_view template_id);

// "Satın Alma Onayı" gives "Satin-Alma-Onayi.kalvex-template.json".
std::string default_export_file_name(std::string_view template_name);

// What the shell's save dialog is asked to show.
struct SaveDialogRequest {
  std::string proposed_name;
  std::string filter_name;              // "Kalvex Şablon Paketi"
  std::vector<std::string> extensions;  // {"json"}
};
// The chosen path, none when the user cancelled, or an error text (the
// dialog closing without an answer, a choice that is no file path).
using SaveDialogAnswer = std::expected<std::optional<std::filesystem::path>, std::string>;
using SaveDialog = std::function<SaveDialogAnswer(const SaveDialogRequest&)>;

// Builds the bundle (no dialog when that fails), asks for a path and
// replaces the file whole; answers the path, or null when cancelled.
Reply template_export_to_path(std::string_view template_id, const SaveDialog& dialog);

}  // namespace kalvex::commands::templates
