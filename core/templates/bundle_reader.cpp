#include <fmt/format.h>

#include <algorithm>
#include <span>

#include "core/appearance/policy_json.hpp"
#include "core/templates/bundle.hpp"

namespace kalvex::templates::bundle {
namespace {

constexpr std::string_view kRejected = "Dosya Kalvex paket biçiminde değil: {}";

ImportError rejected(std::string_view why) {
  return ImportError{ImportErrorKind::Rejected, fmt::format(fmt::runtime(kRejected), why)};
}

bool key_step(const json::PathStep& step, std::string_view key) {
  const auto* text = std::get_if<std::string>(&step);
  return text != nullptr && *text == key;
}

bool index_step(const json::PathStep& step) { return std::holds_alternative<std::size_t>(step); }

using Keys = std::span<const std::string_view>;

// The keys of a record whose object lies exactly `depth` steps deep, or none
// for a value deeper inside it.
Keys at_depth(std::span<const json::PathStep> path, std::size_t depth, Keys keys) {
  return path.size() == depth ? keys : Keys{};
}

// The known keys of the object at the end of `path` inside an appearance
// (the policy or one of its lines), or none.
Keys appearance_keys(std::span<const json::PathStep> path) {
  if (path.empty()) return appearance::kPolicyKeys;
  if (key_step(path[0], "text_lines") && path.size() > 1 && index_step(path[1])) {
    return at_depth(path, 2, appearance::kTextLineKeys);
  }
  return {};
}

// The known keys of the record object that `path` leads to from the top of
// the bundle, or none for objects that are not records (kept values).
Keys record_keys(std::span<const json::PathStep> path) {
  if (path.empty()) return kBundleKeys;
  if (key_step(path[0], "assets")) return at_depth(path, 2, kAssetKeys);
  if (key_step(path[0], "persons")) {
    if (path.size() < 2 || !index_step(path[1])) return {};
    if (path.size() == 2) return kPersonKeys;
    return key_step(path[2], "appearance") ? appearance_keys(path.subspan(3)) : Keys{};
  }
  if (!key_step(path[0], "template")) return {};
  if (path.size() == 1) return kTemplateKeys;
  if (key_step(path[1], "source_ref")) return at_depth(path, 2, kSourceRefKeys);
  if (path.size() < 3 || !index_step(path[2])) return {};
  if (key_step(path[1], "pages")) return at_depth(path, 3, kPageKeys);
  if (!key_step(path[1], "slots")) return {};
  if (path.size() == 3) return kSlotKeys;
  if (key_step(path[3], "rect_fraction")) return at_depth(path, 4, kRectKeys);
  return key_step(path[3], "appearance") ? appearance_keys(path.subspan(4)) : Keys{};
}

// The first known key given twice in one record object, as the reader's
// message with where it stands.
std::optional<std::string> repeated_field(const std::vector<json::DuplicateKey>& duplicates) {
  for (const json::DuplicateKey& d : duplicates) {
    const auto keys = record_keys(d.object_path);
    if (std::find(keys.begin(), keys.end(), d.key) != keys.end()) {
      return fmt::format("duplicate field `{}` at line {} column {}", d.key, d.line, d.column);
    }
  }
  return std::nullopt;
}

// The parser's description without the library's bracketed error code.
std::string syntax_description(const std::string& detail) {
  const std::size_t end =
      detail.starts_with("[json.exception.") ? detail.find("] ") : std::string::npos;
  return end == std::string::npos ? detail : detail.substr(end + 2);
}

RecordResult<BundleAsset> read_asset(json::Value& value) {
  FieldReader r(value, "BundleAsset", kAssetKeys);
  BundleAsset asset;
  asset.mime = r.text("mime");
  // The image text is the bulk of a bundle: taken over, not copied.
  if (const json::Value* data = r.required("data_base64")) {
    if (data->is_string()) {
      asset.data_base64 = std::move(value["data_base64"].get_ref<std::string&>());
    } else {
      r.fail(invalid_type(*data, "a string"));
    }
  }
  asset.extra = r.extra();
  if (r.error()) return std::unexpected(*r.error());
  return asset;
}

RecordResult<Bundle> read_bundle(json::Value& value) {
  FieldReader r(value, "Bundle", kBundleKeys);
  Bundle b;
  b.kind = r.text_or("kind", kBundleKind);
  b.format_version = r.u32_or("format_version", kFormatVersion);
  b.exported_at = r.text_or("exported_at", "");
  b.app_version = r.text_or("app_version", "");
  if (const json::Value* t = r.required("template"))
    r.take(template_from_value(*t), b.template_record);
  r.array("persons", [&](const json::Value& element) {
    Person person;
    r.take(person_from_value(element), person);
    b.persons.push_back(std::move(person));
  });
  if (const json::Value* assets = r.member("assets")) {
    if (!assets->is_object()) {
      r.fail(invalid_type(*assets, "a map"));
    } else {
      for (auto& [id, asset] : value["assets"].items()) {
        if (r.error()) break;
        BundleAsset read;
        r.take(read_asset(asset), read);
        b.assets.emplace(id, std::move(read));
      }
    }
  }
  b.checksum = r.text_or("checksum", "");
  if (r.error()) return std::unexpected(*r.error());
  b.extra = r.extra();
  return b;
}

}  // namespace

std::string display(const ImportError& e) {
  switch (e.kind) {
    case ImportErrorKind::Rejected:
      return e.message;
    case ImportErrorKind::Store:
      return templates::display(e.store);
    case ImportErrorKind::Json:
      return fmt::format("paket JSON hatası: {}", e.message);
  }
  return e.message;
}

std::expected<Bundle, ImportError> parse_bundle(std::string_view text) {
  if (text.size() > kMaxBundleBytes)
    return std::unexpected(rejected("paket 64 MiB sınırını aşıyor"));
  auto parsed = json::parse(text);
  if (!parsed) return std::unexpected(rejected(syntax_description(parsed.error().detail)));
  if (auto repeated = repeated_field(parsed->duplicates))
    return std::unexpected(rejected(*repeated));
  auto bundle = read_bundle(parsed->value);
  if (!bundle) return std::unexpected(rejected(bundle.error().message));
  return std::move(*bundle);
}

}  // namespace kalvex::templates::bundle
