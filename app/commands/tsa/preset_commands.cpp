/*
 * Builds two JSON arrays from the one preset table, both in table order. The first carries whole
 * rows for display, the second only the label and URL of the presets that pass a filter.
 */
#include "app/commands/tsa/preset_commands.hpp"

#include "app/tsa_config/presets.hpp"

namespace kalvex::commands::tsa {

shell::Json tsa_presets() {
  shell::Json rows = shell::Json::array();
  for (const tsa_config::TsaPreset& preset : tsa_config::preset_tsas()) {
    shell::Json row = shell::Json::object();
    row["id"] = preset.id;
    row["label"] = preset.label;
    row["url"] = preset.url;
    // The category and the "qualified" flag below come from separate preset fields, so neither
    // should be derived from the other.
    row["category"] = preset.category_qualified ? "qualified" : "free";
    row["qualified"] = preset.qualified;
    row["auth_required"] = preset.auth_required;
    row["note_tr"] = preset.note_tr;
    rows.push_back(std::move(row));
  }
  return rows;
}

shell::Json default_tsa_endpoints() {
  shell::Json rows = shell::Json::array();
  for (const tsa_config::TsaPreset& preset : tsa_config::preset_tsas()) {
    if (preset.category_qualified || !preset.url.starts_with("http://")) continue;
    shell::Json row = shell::Json::object();
    row["label"] = preset.label;
    row["url"] = preset.url;
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace kalvex::commands::tsa
