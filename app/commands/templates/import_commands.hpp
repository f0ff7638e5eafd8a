#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "app/commands/templates/reply.hpp"
#include "base/json.hpp"

// template_import_inspect and template_import_bundle: a bundle's text is
// parsed and checked every time; the import writes images, then persons,
// then the template.
namespace kalvex::commands::templates {

// How a bundle template that differs from a stored one of the same id goes
// in: as a copy under a new id, over the stored one, or not at all.
enum class ResolutionChoice { CopySafe, Overwrite, Skip };

// The `resolution` argument: "copy-safe", "overwrite" or "skip", or an
// object with exactly one of them as key and null as value. Anything else
// gives the reader's reason, e.g. "unknown variant `merge`, expected one of
// `copy-safe`, `overwrite`, `skip`".
std::expected<ResolutionChoice, std::string> read_resolution_choice(const json::Value& value);

// {template_name, template_collision, checksum_mismatch, blocking, messages,
// findings}. Writes nothing.
Reply template_import_inspect(std::string_view bundle_json);

// {template_decision, imported_template_id, persons_added,
// persons_skipped_identical, persons_kept_existing, assets_written,
// assets_deduped, findings}.
Reply template_import_bundle(std::string_view bundle_json, ResolutionChoice resolution,
                             bool allow_checksum_mismatch);

}  // namespace kalvex::commands::templates
