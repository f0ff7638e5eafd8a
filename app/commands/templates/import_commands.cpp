/*
 * Takes a bundle's JSON text, shows what importing it would meet, and carries the import out.
 * template_import_inspect only reads the store and reports findings and a collision, from which a
 * resolution can be chosen; template_import_bundle parses and validates again, so it does not
 * depend on an earlier inspection. The import settles its refusals first and then writes images,
 * persons and the template, in that order. One list of findings and one set of counts pass through
 * these steps and end up in the report.
 */
#include "app/commands/templates/import_commands.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "app/commands/templates/store_handles.hpp"
#include "base/base64.hpp"
#include "base/hex.hpp"
#include "base/json_emitter.hpp"
#include "core/templates/clock.hpp"
#include "core/templates/field_reader.hpp"
#include "core/templates/ids.hpp"
#include "core/templates/validate.hpp"
#include "platform/crypto/digest.hpp"

namespace kalvex::commands::templates {
namespace {

namespace core = kalvex::templates;
namespace bundle = kalvex::templates::bundle;

// The two arrays are matched by position: "overwrite" is read as index 1 and gives kChoices[1]. A
// new choice must be added at the same place in both.
constexpr std::array<std::string_view, 3> kChoiceNames = {"copy-safe", "overwrite", "skip"};
constexpr std::array<ResolutionChoice, 3> kChoices = {
    ResolutionChoice::CopySafe, ResolutionChoice::Overwrite, ResolutionChoice::Skip};

struct ImportCounts {
  std::uint32_t persons_added = 0;
  std::uint32_t persons_skipped_identical = 0;
  std::uint32_t persons_kept_existing = 0;
  std::uint32_t assets_written = 0;
  std::uint32_t assets_deduped = 0;
};

void emit_findings(json::Emitter& out, const std::vector<bundle::ImportFinding>& findings) {
  out.key("findings");
  out.begin_array();
  for (const bundle::ImportFinding& f : findings) bundle::emit_finding(out, f);
  out.end_array();
}

// Code is one alternative of ImportFinding and must be named in the call, since it cannot be
// deduced from the argument.
template <class Code>
bool any_of(const std::vector<bundle::ImportFinding>& findings) {
  return std::any_of(findings.begin(), findings.end(), [](const bundle::ImportFinding& f) {
    return std::holds_alternative<Code>(f);
  });
}

// A missing id is written as null, which marks an import that left the template alone because of a
// collision. The counts are then all zero.
std::string report_text(std::string_view decision, const std::optional<std::string>& id,
                        const ImportCounts& counts,
                        const std::vector<bundle::ImportFinding>& findings) {
  json::Emitter out(json::Emitter::Style::Compact);
  out.begin_object();
  out.key("template_decision");
  out.string(decision);
  out.key("imported_template_id");
  if (id) {
    out.string(*id);
  } else {
    out.null();
  }
  const std::pair<std::string_view, std::uint32_t> numbers[] = {
      {"persons_added", counts.persons_added},
      {"persons_skipped_identical", counts.persons_skipped_identical},
      {"persons_kept_existing", counts.persons_kept_existing},
      {"assets_written", counts.assets_written},
      {"assets_deduped", counts.assets_deduped}};
  for (const auto& [key, value] : numbers) {
    out.key(key);
    out.integer(value);
  }
  emit_findings(out, findings);
  out.end_object();
  return out.take();
}

// Decodes, hashes and writes each image in turn; an image that does not
// decode or whose hash is not its key becomes a finding and is skipped.
std::expected<void, std::string> import_assets(const bundle::Bundle& b,
                                               const core::AssetStore& assets, ImportCounts& counts,
                                               std::vector<bundle::ImportFinding>& findings) {
  for (const auto& [key, asset] : b.assets) {
    const std::optional<Bytes> bytes = base64::decode(asset.data_base64);
    if (!bytes) {
      findings.push_back(bundle::finding::AssetInvalidBase64{key});
      continue;
    }
    const std::string hash = hex::encode(crypto::sha256(*bytes));
    // The key is what the appearances use to name the image, so bytes with another hash must not
    // be stored under it. The comparison is exact, including the case of the hex digits.
    if (hash != key) {
      findings.push_back(bundle::finding::AssetHashMismatch{key});
      continue;
    }
    // Only a successful read that found the image counts as a duplicate. A read error goes on to
    // the write, whose own failure ends the import.
    if (auto stored = assets.get(hash); stored && *stored) {
      ++counts.assets_deduped;
      continue;
    }
    if (auto written = assets.put_if_absent(hash, *bytes); !written) {
      return std::unexpected(core::display(written.error()));
    }
    ++counts.assets_written;
  }
  return {};
}

std::expected<void, std::string> import_persons(const bundle::Bundle& b,
                                                const core::LocalFsPersonStore& persons,
                                                ImportCounts& counts) {
  for (const core::Person& person : b.persons) {
    auto stored = persons.load(person.role_id);
    if (stored) {
      // A stored person is left as it is, even when the template is to be overwritten. Of three
      // persons, one new, one equal and one differing, the counts become one added, one skipped as
      // identical and one kept.
      ++(bundle::person_content_equal(*stored, person) ? counts.persons_skipped_identical
                                                       : counts.persons_kept_existing);
      continue;
    }
    // Only a person known to be absent may be saved; after another error, saving could replace a
    // record that merely failed to load.
    if (stored.error().kind != core::StoreErrorKind::NotFound) {
      return std::unexpected(core::display(stored.error()));
    }
    if (auto saved = persons.save(person); !saved)
      return std::unexpected(core::display(saved.error()));
    ++counts.persons_added;
  }
  return {};
}

// Every id that becomes a file name, checked before anything is written.
std::optional<std::string> first_unsafe_id(const bundle::Bundle& b) {
  if (!core::ids::is_safe_id(b.template_record.id)) return b.template_record.id;
  for (const core::Person& person : b.persons) {
    if (!core::ids::is_safe_id(person.role_id)) return person.role_id;
  }
  return std::nullopt;
}

}  // namespace

std::expected<ResolutionChoice, std::string> read_resolution_choice(const json::Value& value) {
  const auto index = core::read_unit_variant(value, "ResolutionChoice", kChoiceNames);
  if (!index) return std::unexpected(index.error().message);
  return kChoices[*index];
}

Reply template_import_inspect(std::string_view bundle_json) {
  auto parsed = bundle::parse_bundle(bundle_json);
  if (!parsed) return std::unexpected(bundle::display(parsed.error()));
  auto templates = template_store();
  if (!templates) return std::unexpected(templates.error());
  const std::vector<bundle::ImportFinding> findings = bundle::validate_bundle(*parsed);
  const bool blocking = std::any_of(findings.begin(), findings.end(), bundle::is_blocking);

  // Stays empty, and is reported as null, when a finding blocks the import or no template is
  // stored under the id. An id the store refuses also ends up here, while the import itself fails
  // on it.
  std::optional<std::string_view> collision;
  if (!blocking) {
    auto stored = templates->load(parsed->template_record.id);
    if (stored) {
      // Compared as the import would store it; the images are not copied.
      core::Template cleaned = parsed->template_record;
      bundle::sanitize_template(cleaned);
      collision = bundle::template_content_equal(*stored, cleaned) ? "identical" : "different";
    } else if (stored.error().kind != core::StoreErrorKind::NotFound &&
               stored.error().kind != core::StoreErrorKind::InvalidId) {
      return std::unexpected(core::display(stored.error()));
    }
  }

  json::Emitter out(json::Emitter::Style::Compact);
  out.begin_object();
  out.key("template_name");
  out.string(parsed->template_record.name);
  out.key("template_collision");
  if (collision) {
    out.string(*collision);
  } else {
    out.null();
  }
  out.key("checksum_mismatch");
  out.boolean(any_of<bundle::finding::ChecksumMismatch>(findings));
  out.key("blocking");
  out.boolean(blocking);
  out.key("messages");
  out.begin_array();
  for (const bundle::ImportFinding& f : findings) out.string(bundle::message_tr(f));
  out.end_array();
  emit_findings(out, findings);
  out.end_object();
  return out.take();
}

Reply template_import_bundle(std::string_view bundle_json, ResolutionChoice resolution,
                             bool allow_checksum_mismatch) {
  auto parsed = bundle::parse_bundle(bundle_json);
  if (!parsed) return std::unexpected(bundle::display(parsed.error()));
  bundle::Bundle& b = *parsed;
  auto stores = all_stores();
  if (!stores) return std::unexpected(stores.error());

  std::vector<bundle::ImportFinding> findings = bundle::validate_bundle(b);
  // Blocking findings are refused before the checksum flag is looked at, so allowing a mismatch
  // does not let them pass.
  if (const auto blocking = std::find_if(findings.begin(), findings.end(), bundle::is_blocking);
      blocking != findings.end()) {
    return std::unexpected(bundle::message_tr(*blocking));
  }
  if (!allow_checksum_mismatch) {
    const auto mismatch = std::find_if(findings.begin(), findings.end(), [](const auto& f) {
      return std::holds_alternative<bundle::finding::ChecksumMismatch>(f);
    });
    if (mismatch != findings.end()) return std::unexpected(bundle::message_tr(*mismatch));
  }
  // Must come before the comparison below, so that the stored template is measured against what
  // would be saved and not against the raw input.
  bundle::sanitize_bundle(b);
  // The kind comes from the program's own constant, whatever the bundle carried.
  b.template_record.kind = std::string(core::kTemplateKind);

  auto stored = stores->templates.load(b.template_record.id);
  if (!stored && stored.error().kind != core::StoreErrorKind::NotFound) {
    return std::unexpected(core::display(stored.error()));
  }
  const bool identical = stored && bundle::template_content_equal(*stored, b.template_record);
  // The choice matters only for a stored template with other content. Skipping it returns before
  // any write, so the bundle's persons and images are not imported either.
  if (stored && !identical && resolution == ResolutionChoice::Skip) {
    return report_text("skipped", std::nullopt, {}, findings);
  }
  // Persons are checked along with the template, so one bad id among them refuses the bundle
  // before the first image is written.
  if (auto unsafe = first_unsafe_id(b)) {
    return std::unexpected(
        core::display(core::StoreError{core::StoreErrorKind::InvalidId, *unsafe, {}}));
  }

  ImportCounts counts;
  // Images and persons go before the template, so a failure in either returns without saving a
  // template that refers to them. Those already written stay, and a repeated import counts them as
  // present.
  if (auto done = import_assets(b, stores->assets, counts, findings); !done)
    return std::unexpected(done.error());
  if (auto done = import_persons(b, stores->persons, counts); !done)
    return std::unexpected(done.error());

  std::string decision = "imported-new";
  core::Template to_save = std::move(b.template_record);
  // An identical template is not saved again, but this comes after the two steps above, so images
  // and persons missing from the stores have been restored.
  if (stored && identical) {
    return report_text("skipped-identical", to_save.id, counts, findings);
  }
  // Overwriting keeps the bundle's id, and saving under it replaces the stored record.
  if (stored && resolution == ResolutionChoice::Overwrite) {
    decision = "overwritten";
  } else if (stored) {
    decision = "imported-as-copy";
    to_save.id = core::ids::new_ulid();
    to_save.name = fmt::format("{} (içe aktarıldı)", to_save.name);
    to_save.updated_at = core::now_rfc3339_tr();
  }
  if (auto saved = stores->templates.save(to_save); !saved)
    return std::unexpected(core::display(saved.error()));
  // Gives the id actually saved, which for a copy is the new one and not the bundle's.
  return report_text(decision, to_save.id, counts, findings);
}

}  // namespace kalvex::commands::templates
