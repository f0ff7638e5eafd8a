#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/update/semver.hpp"

// The update server's answer to a check: the offered version, its notes and
// date, and a package per install kind.
namespace kalvex::update {

inline constexpr std::size_t kManifestLimit = 64 * 1024;

struct PackageOffer {
  std::string url;        // https
  std::string signature;  // the signature file's text
};

struct Manifest {
  std::string version_text;  // as written
  Version version;
  std::optional<std::string> notes;  // as written
  std::optional<std::string> date;   // "2025-03-07" of a valid RFC 3339 pub_date
  std::optional<PackageOffer> appimage;
  std::optional<PackageOffer> deb;
};

// Reads a manifest body of at most kManifestLimit bytes: a JSON object
// (duplicate keys refused) with `version` (SemVer, required), `notes`,
// `pub_date` (string or null), `packages` (required) holding optional
// `appimage` and `deb`, each {url (https), signature (Base64)}; other keys
// are ignored. The error says what is wrong.
std::expected<Manifest, std::string> read_manifest(std::string_view body);

}  // namespace kalvex::update
