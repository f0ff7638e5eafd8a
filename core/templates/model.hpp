#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/json_emitter.hpp"
#include "core/appearance/policy.hpp"
#include "core/coords/geometry.hpp"
#include "core/templates/field_reader.hpp"

// The signature template: on which pages of a document, where and with
// which appearance each signer role signs. Its JSON form serves the store
// files, the bundles, the page's commands and the bundle checksum.
namespace kalvex::templates {

inline constexpr std::string_view kDefaultColor = "#1a73e8";
inline constexpr std::string_view kTemplateKind = "kalvex.template";

std::string_view default_color();
std::string_view default_template_kind();

struct SourceRef {
  std::optional<std::string> file_name;
  std::optional<std::string> sha256;
  Extra extra;
};

struct TemplatePage {
  std::uint32_t page = 0;  // counted from 0
  double w = 0;            // PDF points
  double h = 0;
  std::uint32_t rotate = 0;
  double llx = 0;
  double lly = 0;
  Extra extra;
};

struct Slot {
  std::string slot_id;
  std::string role_name;
  std::optional<std::string> person_ref;  // the role_id the slot was copied from
  std::uint32_t page = 0;
  coords::FractionRect rect_fraction;
  appearance::AppearancePolicy appearance;
  std::string color{kDefaultColor};
  Extra extra;
};

struct Template {
  std::uint32_t schema_version = 1;
  std::string kind{kTemplateKind};
  std::string id;
  std::string name;
  std::optional<SourceRef> source_ref;
  std::vector<TemplatePage> pages;
  std::vector<Slot> slots;
  std::optional<std::string> default_level;
  std::optional<std::string> default_tsa_id;
  std::string created_at;
  std::string updated_at;
  Extra extra;
};

// Known keys of each object, in writer order.
inline constexpr std::array<std::string_view, 11> kTemplateKeys = {
    "schema_version", "kind",           "id",         "name",      "source_ref", "pages", "slots",
    "default_level",  "default_tsa_id", "created_at", "updated_at"};
inline constexpr std::array<std::string_view, 2> kSourceRefKeys = {"file_name", "sha256"};
inline constexpr std::array<std::string_view, 6> kPageKeys = {"page",   "w",   "h",
                                                              "rotate", "llx", "lly"};
inline constexpr std::array<std::string_view, 7> kSlotKeys = {
    "slot_id", "role_name", "person_ref", "page", "rect_fraction", "appearance", "color"};
inline constexpr std::array<std::string_view, 4> kRectKeys = {"x", "y", "w", "h"};

// Reads a template from a JSON value: defaults for absent keys, unknown keys
// kept (dropped inside rect_fraction and appearance).
RecordResult<Template> template_from_value(const json::Value& value);

// Writes the template at the emitter's position: known keys in writer
// order, absent optionals left out, kept keys last.
void emit_template(json::Emitter& out, const Template& record);
std::string template_to_compact(const Template& record);
std::string template_to_pretty(const Template& record);
// The same members as a JSON value (its keys print in byte order).
json::Value template_to_value(const Template& record);

// Shared by the records: the appearance member, and the kept keys after the
// known ones.
RecordResult<appearance::AppearancePolicy> appearance_member(FieldReader& reader);
void emit_extra(json::Emitter& out, const Extra& extra);
void emit_fraction_rect(json::Emitter& out, const coords::FractionRect& rect);
// Parses text that one of the writers made.
json::Value written_value(const std::string& text);

}  // namespace kalvex::templates
