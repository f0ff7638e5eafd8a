#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/bytes.hpp"
#include "core/incremental/error.hpp"
#include "core/incremental/scan.hpp"
#include "core/incremental/sig_dict.hpp"

namespace kalvex::incremental {

// The picture of a visible signature, ready to embed.
struct SignatureImage {
  sig_dict::WidgetRect rect;  // the widget's /Rect in page coordinates
  std::uint32_t width = 0;    // pixels, after turning for the page rotation
  std::uint32_t height = 0;
  Bytes compressed_rgb;  // zlib stream of the RGB rows, top row first
};

struct SigRevisionRequest {
  std::uint64_t page_index = 0;            // from 0
  std::string signing_time;                // the /M text
  std::size_t capacity = 0;                // bytes /Contents holds
  std::optional<SignatureImage> image;     // none: an invisible signature
  bool appended_only = false;              // the result leaves out the input
  std::optional<Bytes> input_sha256;       // the input's digest, when the caller has it
  std::optional<RawTitleScan> raw_titles;  // the input's title scan, likewise
};

struct SigRevision {
  Bytes pdf;  // /ByteRange filled in, /Contents all zeros; with appended_only
              // only what follows the input (offsets below count the input)
  std::uint64_t a = 0, b = 0, c = 0;
  std::uint64_t contents_offset = 0;  // the "<" of /Contents, equal to a
  std::uint64_t contents_len = 0;     // brackets included
};

// Appends a signature field, its widget and signature dictionary (and the
// appearance objects of a visible signature) to `input` as one revision.
Result<SigRevision> build_sig_revision(ByteView input, const SigRevisionRequest& request);

}  // namespace kalvex::incremental
