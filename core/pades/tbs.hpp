#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/time.hpp"
#include "core/incremental/scan.hpp"
#include "core/pades/error.hpp"
#include "core/pades/placement.hpp"
#include "platform/crypto/digest.hpp"

namespace kalvex::pades {

// A prepared, not yet signed revision.
struct Tbs {
  Bytes pdf;  // input plus the revision; /ByteRange filled in, /Contents zeros
  // When not 0, `pdf` leaves out the input's first prefix_len bytes (the
  // caller keeps them); every offset below still counts them.
  std::uint64_t prefix_len = 0;
  Bytes signed_attrs_der;
  Bytes signer_cert_der;
  std::vector<Bytes> chain_der;
  std::array<std::uint64_t, 4> byte_range{};  // 0, a, b, c
  std::uint64_t contents_offset = 0;          // the "<" of /Contents (= a)
  std::uint64_t contents_len = 0;             // 2 x capacity + 2
  std::array<std::uint8_t, 32> hash{};        // SHA-256 of signed_attrs_der: what the token signs
};

struct SigningTime {
  time::Instant instant;
  std::chrono::minutes offset{0};  // from UTC
};

// An opaque picture, four bytes (R, G, B, A) a pixel, rows top to bottom.
struct RgbaPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Bytes rgba;
};

// Draws the signature at exactly width x height pixels, or says why it cannot.
// An empty function makes the signature invisible.
using DrawSignature = std::function<std::expected<RgbaPicture, std::string>(std::uint32_t width,
                                                                            std::uint32_t height)>;

class PictureCache;

// How the signature's picture is made: drawn by `draw` (empty: the signature
// is invisible) and encoded for the page. With a cache, a picture is drawn
// and encoded once per content, size and page rotation; `content` must then
// name everything else that decides its pixels.
struct SignaturePicture {
  SignaturePicture(DrawSignature draw = nullptr) : draw(std::move(draw)) {}
  SignaturePicture(std::nullptr_t) {}
  DrawSignature draw;
  PictureCache* cache = nullptr;
  std::string content;
};

// Appends a signature revision to `input` and hashes it for the token.
Result<Tbs> prepare_tbs(ByteView input, const PlacementInput& placement, const DrawSignature& draw,
                        ByteView signer_cert, const std::vector<Bytes>& chain,
                        const SigningTime& signing_time, bool want_timestamp);

// As prepare_tbs for a source the caller keeps and writes itself: the input is
// neither copied nor hashed again. `input_hash` is a SHA-256 hasher fed with
// exactly `input` (the input is the start of the first byte range), and the
// result's pdf holds only what follows the input. `raw_titles`, when given,
// is the input's incremental::scan_raw_titles, made ahead by the caller.
Result<Tbs> prepare_appended_tbs(ByteView input, crypto::Hasher input_hash,
                                 const PlacementInput& placement, const SignaturePicture& picture,
                                 ByteView signer_cert, const std::vector<Bytes>& chain,
                                 const SigningTime& signing_time, bool want_timestamp,
                                 std::optional<incremental::RawTitleScan> raw_titles = {});

// Writes the DER container, as lower-case hex, into the /Contents window.
Result<Bytes> write_cms_into_revision(Bytes pdf, std::uint64_t contents_offset,
                                      std::uint64_t contents_len, ByteView cms);

// "D:YYYYMMDDHHmmSS+HH'mm'".
std::string pdf_date(const SigningTime& time);

}  // namespace kalvex::pades
