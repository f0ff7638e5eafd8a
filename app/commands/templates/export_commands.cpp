/*
 * Gathers a stored template with the persons and images it refers to into one self-contained
 * bundle, then hands it back as compact JSON or writes it, indented, to a path chosen in a dialog.
 * Both ways go through build_export_bundle, so they carry the same content. References that lead
 * nowhere are left out instead of failing the export, but a person record that exists and cannot
 * be loaded stops it.
 */
#include "app/commands/templates/export_commands.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "app/commands/templates/store_handles.hpp"
#include "base/atomic_write.hpp"
#include "base/base64.hpp"
#include "base/json_canonical.hpp"
#include "core/appearance/unicode.hpp"
#include "core/templates/checksum.hpp"
#include "core/templates/clock.hpp"

namespace kalvex::commands::templates {
namespace {

namespace core = kalvex::templates;
namespace bundle = kalvex::templates::bundle;

// The persons the slots name, in the order of first reference.
std::expected<std::vector<core::Person>, std::string> collect_persons(
    const core::Template& t, const core::LocalFsPersonStore& persons) {
  std::vector<core::Person> collected;
  for (const core::Slot& slot : t.slots) {
    if (!slot.person_ref) continue;
    const std::string& ref = *slot.person_ref;
    // A linear search keeps the order of first reference, which a set would lose.
    if (std::any_of(collected.begin(), collected.end(),
                    [&ref](const core::Person& p) { return p.role_id == ref; })) {
      continue;
    }
    auto person = persons.load(ref);
    if (person) {
      // A reference that is not found or not a valid id falls through both branches and is
      // skipped. Other store errors end the export, so a person is not dropped silently because of
      // a failed read.
      collected.push_back(std::move(*person));
    } else if (person.error().kind != core::StoreErrorKind::NotFound &&
               person.error().kind != core::StoreErrorKind::InvalidId) {
      return std::unexpected(core::display(person.error()));
    }
  }
  return collected;
}

void add_asset(const std::optional<std::string>& image_ref, const core::AssetStore& assets,
               bundle::Bundle& b) {
  if (!image_ref || b.assets.contains(*image_ref)) return;
  auto bytes = assets.get(*image_ref);
  // An image store error is treated like an absent image: the bundle keeps the reference but
  // carries no data for it.
  if (!bytes || !*bytes) return;
  b.assets.emplace(*image_ref, bundle::BundleAsset{"image/png", base64::encode(**bytes), {}});
}

// Zero means no mapping, and the caller tests for it. Capitals map to small letters too, so "Ş"
// becomes "s" while a plain "S" keeps its case.
char32_t ascii_for_turkish(char32_t c) {
  switch (c) {
    case U'Ç':
    case U'ç':
      return 'c';
    case U'Ö':
    case U'ö':
      return 'o';
    case U'Ü':
    case U'ü':
      return 'u';
    case U'Ğ':
    case U'ğ':
      return 'g';
    case U'İ':
    case U'ı':
      return 'i';
    case U'Ş':
    case U'ş':
      return 's';
    default:
      return 0;
  }
}

bool kept_in_file_name(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
         c == '-' || c == '_';
}

}  // namespace

std::expected<bundle::Bundle, std::string> build_export_bundle(std::string_view template_id) {
  auto stores = all_stores();
  if (!stores) return std::unexpected(stores.error());

  auto record = stores->templates.load(template_id);
  if (!record) return std::unexpected(core::display(record.error()));
  auto collected = collect_persons(*record, stores->persons);
  if (!collected) return std::unexpected(collected.error());

  bundle::Bundle b;
  b.exported_at = core::now_rfc3339_tr();
  b.app_version = KALVEX_APP_VERSION;
  b.template_record = std::move(*record);
  b.persons = std::move(*collected);
  // The record and the persons have been moved into the bundle by now, so both loops must read
  // them from there. An image named by several appearances is stored once.
  for (const core::Slot& slot : b.template_record.slots)
    add_asset(slot.appearance.image_ref, stores->assets, b);
  for (const core::Person& person : b.persons)
    add_asset(person.appearance.image_ref, stores->assets, b);
  // Computed last, when the fields and images set above are in place; a later change to them would
  // no longer be covered by it.
  b.checksum = bundle::compute_checksum(b);
  return b;
}

Reply template_export_bundle(std::string_view template_id) {
  auto b = build_export_bundle(template_id);
  if (!b) return std::unexpected(b.error());
  return bundle::bundle_to_compact(*b);
}

std::string default_export_file_name(std::string_view template_name) {
  std::string kept;
  // "Çelik İş/Ödeme" becomes "celik isodeme" here, as the slash is dropped without a separator,
  // and then "celik-isodeme". Only the plain space is kept as a gap, so a tab inside the name
  // joins its neighbours. What remains is ASCII, which makes the casts to char lossless.
  for (char32_t c : appearance::decode_utf8(appearance::trim_white_space(template_name))) {
    if (const char32_t ascii = ascii_for_turkish(c)) {
      kept.push_back(static_cast<char>(ascii));
    } else if (kept_in_file_name(c)) {
      kept.push_back(static_cast<char>(c));
    }
  }
  std::string stem;
  for (std::string_view piece : appearance::split_white_space(kept)) {
    if (!stem.empty()) stem += '-';
    stem += piece;
  }
  return (stem.empty() ? "sablon" : stem) + ".kalvex-template.json";
}

Reply template_export_to_path(std::string_view template_id, const SaveDialog& dialog) {
  auto b = build_export_bundle(template_id);
  if (!b) return std::unexpected(b.error());
  const std::string text = bundle::bundle_to_pretty(*b);
  const SaveDialogAnswer answer = dialog(SaveDialogRequest{
      default_export_file_name(b->template_record.name), "Kalvex Şablon Paketi", {"json"}});
  // The answer has two layers: the outer one is an error of the dialog, the inner one is empty
  // when the user cancelled, which is a normal reply of null.
  if (!answer) return std::unexpected(answer.error());
  if (!*answer) return std::string("null");
  const std::filesystem::path& path = **answer;
  if (auto written = store::atomic_write(path, as_bytes(text)); !written) {
    return std::unexpected(fmt::format("Dosya yazılamadı: {}", display(written.error())));
  }
  std::string reply;
  // The reply is JSON, so the path needs quotes and escapes.
  json::append_string(reply, path.string());
  return reply;
}

}  // namespace kalvex::commands::templates
