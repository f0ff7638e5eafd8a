#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "core/templates/field_reader.hpp"
#include "core/templates/model.hpp"
#include "core/templates/person.hpp"
#include "core/templates/store_error.hpp"

// A template bundle: one template with the persons its slots name and the
// images its appearances use, and a checksum over that content. One JSON
// document, carried from one installation to another.
namespace kalvex::templates::bundle {

inline constexpr std::string_view kBundleKind = "kalvex.template-bundle";
inline constexpr std::uint32_t kFormatVersion = 1;
// Larger texts are refused before they are parsed.
inline constexpr std::size_t kMaxBundleBytes = 64 * 1024 * 1024;

struct BundleAsset {
  std::string mime;
  std::string data_base64;
  Extra extra;
};

struct Bundle {
  std::string kind{kBundleKind};
  std::uint32_t format_version = kFormatVersion;
  std::string exported_at;
  std::string app_version;
  Template template_record;
  std::vector<Person> persons;
  std::map<std::string, BundleAsset, std::less<>> assets;  // by id, in byte order
  std::string checksum;
  Extra extra;
};

inline constexpr std::array<std::string_view, 8> kBundleKeys = {
    "kind",     "format_version", "exported_at", "app_version",
    "template", "persons",        "assets",      "checksum"};
inline constexpr std::array<std::string_view, 2> kAssetKeys = {"mime", "data_base64"};

enum class ImportErrorKind { Rejected, Store, Json };

struct ImportError {
  ImportErrorKind kind;
  std::string message;  // Rejected: the ready text; Json: the error's description
  StoreError store{};   // Store
};

// Rejected: the message; Store: the store's text; Json: "paket JSON hatası: {}".
std::string display(const ImportError& e);

// Reads a bundle from the page's text. A text over kMaxBundleBytes, text
// that is not one JSON object, a missing `template` or asset member, a known
// key repeated in one of the bundle's records, or a member of the wrong type
// is Rejected with "Dosya Kalvex paket biçiminde değil: {}". Does not look
// at the kind, the version, the content or the checksum.
std::expected<Bundle, ImportError> parse_bundle(std::string_view text);

// The bundle as text: members in writer order, kept keys after `checksum`.
std::string bundle_to_compact(const Bundle& bundle);
std::string bundle_to_pretty(const Bundle& bundle);

}  // namespace kalvex::templates::bundle
