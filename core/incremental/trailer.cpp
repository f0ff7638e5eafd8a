/*
 * Collects from the parsed trailer and the raw input what an appended revision must repeat or
 * continue. revision_frame does the gathering and fails without an indirect /Root or a previous
 * startxref; a missing /ID is replaced and a missing /Info left empty.
 */
#include "core/incremental/trailer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "base/hex.hpp"
#include "core/incremental/scan.hpp"
#include "core/incremental/serialize.hpp"
#include "platform/crypto/digest.hpp"

namespace kalvex::incremental {

std::string id_array_or_synth(const pdf::Dict& trailer, ByteView input,
                              std::optional<ByteView> input_sha256) {
  if (const pdf::Value* id = trailer.find("ID")) {
    Bytes out;
    serialize_into(*id, out);
    return std::string(as_text(out));
  }
  // Declared outside the condition because `digest` may be a view of it. The input is hashed only
  // when no digest was passed in.
  std::array<std::uint8_t, 32> computed{};
  if (!input_sha256) computed = crypto::sha256(input);
  const ByteView digest = input_sha256 ? *input_sha256 : ByteView(computed);
  // Sixteen bytes give 32 hex digits, and first(16) needs a digest at least that long.
  const std::string h = hex::encode_upper(digest.first(16));
  return fmt::format("[<{}><{}>]", h, h);
}

std::optional<std::string> info_ref_bytes(const pdf::Dict& trailer) {
  const pdf::Value* info = trailer.find("Info");
  const pdf::Ref* ref = info ? info->get<pdf::Ref>() : nullptr;
  if (!ref) return std::nullopt;
  return fmt::format("{} {} R", ref->number, ref->generation);
}

Result<RevisionFrame> revision_frame(const pdf::Document& doc, ByteView input,
                                     std::optional<ByteView> input_sha256) {
  const pdf::Dict& trailer = doc.trailer();
  const pdf::Value* root = trailer.find("Root");
  const pdf::Ref* root_ref = root ? root->get<pdf::Ref>() : nullptr;
  if (!root_ref) return std::unexpected(structure_error("trailer /Root missing"));
  RevisionFrame frame;
  frame.root = *root_ref;
  frame.root_bytes = fmt::format("{} {} R", root_ref->number, root_ref->generation);
  // /Size can understate the objects actually stored; new numbers must not
  // collide with any of them.
  std::uint32_t first = doc.highest_object_number() + 1;
  // With 41 as the highest number, `first` starts at 42; a /Size of 50 raises it to 50, while a
  // /Size of 30 leaves 42. A missing or non-integer /Size changes nothing.
  if (const pdf::Value* size = trailer.find("Size")) {
    if (const std::int64_t* n = size->get<std::int64_t>()) {
      first = std::max(first, static_cast<std::uint32_t>(*n));
    }
  }
  frame.first_new_number = first;
  frame.id_bytes = id_array_or_synth(trailer, input, input_sha256);
  const auto prev = prev_startxref(input);
  if (!prev) return std::unexpected(structure_error("previous startxref not found"));
  frame.prev = *prev;
  frame.info_bytes = info_ref_bytes(trailer);
  return frame;
}

}  // namespace kalvex::incremental
