#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "base/json_emitter.hpp"

// What checking a bundle found: one value per finding, each with the fields
// its JSON form writes after `code`.
namespace kalvex::templates::bundle {

namespace finding {
struct WrongKind {
  std::string found;
};
struct FutureFormatVersion {
  std::uint32_t found;
  std::uint32_t current;
};
struct StructureInvalid {
  std::string message;
};
struct SlotPageOutOfRange {
  std::string slot_id;
  std::uint32_t page;
};
struct SlotOutOfBounds {
  std::string slot_id;
};
struct InvalidColor {
  std::string slot_id;
  std::string color;
};
struct DuplicateRoleName {
  std::string role_name;
};
struct CertValueStripped {
  std::uint32_t count;
};
struct EmailLineStripped {
  std::uint32_t count;
};
struct ChecksumMissing {};
struct ChecksumMismatch {
  std::string expected;  // stored in the bundle
  std::string actual;    // computed from its content
};
struct AssetHashMismatch {
  std::string key;
};
struct AssetInvalidBase64 {
  std::string key;
};
}  // namespace finding

using ImportFinding =
    std::variant<finding::WrongKind, finding::FutureFormatVersion, finding::StructureInvalid,
                 finding::SlotPageOutOfRange, finding::SlotOutOfBounds, finding::InvalidColor,
                 finding::DuplicateRoleName, finding::CertValueStripped, finding::EmailLineStripped,
                 finding::ChecksumMissing, finding::ChecksumMismatch, finding::AssetHashMismatch,
                 finding::AssetInvalidBase64>;

// "wrong_kind", "future_format_version", ...
std::string_view code(const ImportFinding& finding);
// The Turkish text shown to the user.
std::string message_tr(const ImportFinding& finding);
// wrong_kind and structure_invalid stop an import.
bool is_blocking(const ImportFinding& finding);
// {"code":..., then the finding's fields}.
void emit_finding(json::Emitter& out, const ImportFinding& finding);

}  // namespace kalvex::templates::bundle
