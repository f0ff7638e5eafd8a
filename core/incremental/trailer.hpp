#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/bytes.hpp"
#include "core/incremental/error.hpp"
#include "platform/pdf/document.hpp"

// What a new revision takes over from the input's trailer.
namespace kalvex::incremental {

// The trailer's /ID as found, or two copies of the first 16 bytes of the
// input's SHA-256 in upper-case hex. A caller that has hashed the input
// already passes that digest, which saves a pass over a large file.
std::string id_array_or_synth(const pdf::Dict& trailer, ByteView input,
                              std::optional<ByteView> input_sha256 = std::nullopt);

// "N G R" of an indirect /Info; a direct or missing /Info is not carried over.
std::optional<std::string> info_ref_bytes(const pdf::Dict& trailer);

struct RevisionFrame {
  pdf::Ref root;
  std::string root_bytes;
  std::uint32_t first_new_number = 0;
  std::string id_bytes;
  std::uint64_t prev = 0;
  std::optional<std::string> info_bytes;
};

// The root, the first free object number (the larger of /Size and the highest
// object number + 1), /ID, /Prev and /Info of a revision appended to `input`;
// `input_sha256` as for id_array_or_synth.
Result<RevisionFrame> revision_frame(const pdf::Document& doc, ByteView input,
                                     std::optional<ByteView> input_sha256 = std::nullopt);

}  // namespace kalvex::incremental
