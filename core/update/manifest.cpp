/*
 * Turns the update server's JSON body into a Manifest or a single refusal text. The size is
 * checked before parsing, then the top-level fields are fetched, the version is parsed and
 * read_offer reads each package. A faulty package refuses the whole manifest, while a missing one
 * is just an absent offer. A pub_date string that is no valid time costs only the date.
 */
#include "core/update/manifest.hpp"

#include <fmt/format.h>

#include "base/base64.hpp"
#include "base/json.hpp"
#include "base/time.hpp"

namespace kalvex::update {
namespace {

// Returning the bare unexpected lets the same helper serve both result types, the offer's and the
// manifest's.
std::unexpected<std::string> refused(std::string_view why) {
  return std::unexpected(fmt::format("invalid manifest: {}", why));
}

// The calendar date as written (no conversion to UTC) of a valid RFC 3339
// time.
std::optional<std::string> date_of(const std::optional<std::string>& pub_date) {
  if (!pub_date || !time::parse_rfc3339(*pub_date)) return std::nullopt;
  // 2025-03-07T23:30:00-05:00 gives 2025-03-07, although it is already 8 March in UTC.
  return pub_date->substr(0, 10);
}

// Has three outcomes: an error for a faulty entry, an empty optional when the kind is missing or
// null, and the offer itself.
std::expected<std::optional<PackageOffer>, std::string> read_offer(const json::Value& packages,
                                                                   std::string_view kind) {
  const auto it = packages.find(kind);
  if (it == packages.end() || it->is_null()) return std::nullopt;
  if (!it->is_object()) return refused(fmt::format("packages.{}: expected an object", kind));
  const auto url = json::get_string(*it, "url");
  const auto signature = json::get_string(*it, "signature");
  if (!url) return refused(fmt::format("packages.{}: {}", kind, json::display(url.error())));
  if (!signature) {
    return refused(fmt::format("packages.{}: {}", kind, json::display(signature.error())));
  }
  if (!url->starts_with("https://")) {
    return refused(fmt::format("packages.{}: the address is not https", kind));
  }
  // This Base64 wraps the whole signature file, whose own lines hold Base64 again. Only the outer
  // layer is removed here; parse_signature reads the form inside.
  const auto decoded = base64::decode(*signature);
  if (!decoded) return refused(fmt::format("packages.{}: the signature is not Base64", kind));
  return PackageOffer{*url, std::string(decoded->begin(), decoded->end())};
}

}  // namespace

std::expected<Manifest, std::string> read_manifest(std::string_view body) {
  if (body.size() > kManifestLimit) return refused("larger than 64 KiB");
  const auto value = json::parse_strict(body);
  if (!value) return refused(json::display(value.error()));
  if (!value->is_object()) return refused("expected a JSON object");
  const auto version_text = json::get_string(*value, "version");
  const auto notes = json::get_optional_string(*value, "notes");
  const auto pub_date = json::get_optional_string(*value, "pub_date");
  const auto packages = json::get_object(*value, "packages");
  // Each failed field adds a pointer to its error and the first one is reported, in the order
  // version, notes, pub_date, packages. After the loop all four can be dereferenced.
  for (const auto* error :
       {version_text ? nullptr : &version_text.error(), notes ? nullptr : &notes.error(),
        pub_date ? nullptr : &pub_date.error(), packages ? nullptr : &packages.error()}) {
    if (error) return refused(json::display(*error));
  }
  const auto version = parse_version(*version_text);
  if (!version) return refused("version: not a SemVer version");
  auto appimage = read_offer(**packages, "appimage");
  if (!appimage) return std::unexpected(appimage.error());
  auto deb = read_offer(**packages, "deb");
  if (!deb) return std::unexpected(deb.error());
  // The text is kept beside the parsed version because Version drops build metadata: the +build.5
  // of 1.0.0+build.5 survives only there.
  return Manifest{*version_text,        *version,       *notes, date_of(*pub_date),
                  std::move(*appimage), std::move(*deb)};
}

}  // namespace kalvex::update
