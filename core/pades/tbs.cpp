/*
 * Builds the unsigned signature revision of a PDF and later puts the finished container into it.
 * Preparation checks the key and placement, has the revision built with its ranges and empty
 * window, digests everything outside the window, wraps that digest in signed attributes and hashes
 * those for the token. Both public forms share one routine and differ in whether the input's bytes
 * are hashed and kept here or by the caller. Writing the container back keeps the file's length,
 * as the ranges were fixed and digested before the signature existed.
 */
#include "core/pades/tbs.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/hex.hpp"
#include "core/incremental/sig_revision.hpp"
#include "core/pades/picture.hpp"
#include "core/pades/signed_attrs.hpp"
#include "core/pades/signer_key.hpp"
#include "platform/crypto/digest.hpp"

namespace kalvex::pades {
namespace {

// Bytes of container the window can take, not its length in the file: each byte needs two hex
// digits and the window two delimiters, so 16384 gives a window of 32770 characters.
constexpr std::size_t kCapacity = 16384;
constexpr std::size_t kCapacityWithTimestamp = 32768;

// Covers the rectangle and the page geometry together, since one NaN or infinity in either would
// spread through whatever is computed from them.
bool finite_placement(const PlacementInput& p) {
  const coords::FractionRect& f = p.rect_fraction;
  const coords::PageGeom& g = p.page_geom;
  return std::ranges::all_of(
      std::initializer_list<double>{f.x, f.y, f.w, f.h, g.wm, g.hm, g.llx, g.lly},
      [](double v) { return std::isfinite(v); });
}

// The digest of the byte ranges [0, a) and [b, end) of the file whose bytes
// from `skipped` on are `pdf`, the skipped ones already fed to `hasher`.
std::array<std::uint8_t, 32> byte_range_digest(crypto::Hasher hasher, const Bytes& pdf,
                                               std::uint64_t skipped, std::uint64_t a,
                                               std::uint64_t b) {
  const ByteView rest(pdf);
  // Offsets count from the start of the whole file, so `skipped` comes off each. With skipped
  // 1000, a 1500 and b 34270, the first 500 bytes of `pdf` are hashed, then those from 33270 on.
  // This needs skipped <= a <= b, or the unsigned subtraction wraps.
  hasher.update(rest.first(a - skipped));
  hasher.update(rest.subspan(b - skipped));
  const Bytes digest = hasher.finish();
  std::array<std::uint8_t, 32> out{};
  std::ranges::copy(digest, out.begin());
  return out;
}

}  // namespace

std::string pdf_date(const SigningTime& time) {
  const time::Civil c = time::to_civil(time.instant, time.offset);
  const auto minutes = time.offset.count();
  // The sign is printed apart from the digits, so division and remainder work on the magnitude:
  // -210 minutes gives 3 and 30, printed as -03'30'. Taking the sign from the minutes keeps it for
  // offsets under an hour, where -30 gives -00'30'.
  const auto magnitude = minutes < 0 ? -minutes : minutes;
  return fmt::format("D:{:04}{:02}{:02}{:02}{:02}{:02}{}{:02}'{:02}'", c.year, c.month, c.day,
                     c.hour, c.minute, c.second, minutes < 0 ? '-' : '+', magnitude / 60,
                     magnitude % 60);
}

namespace {

// Both forms of prepare_tbs; with an input hasher, the appended one.
Result<Tbs> prepare(ByteView input, std::optional<crypto::Hasher> input_hash,
                    const PlacementInput& placement, const SignaturePicture& picture,
                    ByteView signer_cert, const std::vector<Bytes>& chain,
                    const SigningTime& signing_time, bool want_timestamp,
                    std::optional<incremental::RawTitleScan> raw_titles) {
  // The key and the numbers are checked first, so a request that must fail does so before a
  // picture is drawn or a revision is built.
  if (auto rsa = require_rsa_signer(signer_cert); !rsa) return std::unexpected(rsa.error());
  if (!finite_placement(placement)) {
    return std::unexpected(PadesError::pdf("placement holds a number that is not finite"));
  }
  incremental::SigRevisionRequest request;
  request.page_index = placement.page;
  request.signing_time = pdf_date(signing_time);
  request.capacity = want_timestamp ? kCapacityWithTimestamp : kCapacity;
  request.appended_only = input_hash.has_value();
  // Finishes a copy, because the hasher itself must stay open: it goes on to take in the appended
  // bytes for the byte range digest below.
  if (input_hash) request.input_sha256 = input_hash->copy().finish();
  request.raw_titles = raw_titles;
  if (picture.draw) {
    auto image = signature_image(placement, picture);
    if (!image) return std::unexpected(image.error());
    request.image = std::move(*image);
  }
  auto revision = incremental::build_sig_revision(input, request);
  if (!revision) return std::unexpected(PadesError::revision(revision.error()));

  // In the appended form the revision's pdf starts right after the input, whose bytes the hasher
  // already holds; otherwise pdf holds the whole file and nothing is skipped.
  const std::uint64_t skipped = input_hash ? input.size() : 0;
  const auto digest = byte_range_digest(
      input_hash ? std::move(*input_hash) : crypto::Hasher(crypto::DigestAlgorithm::Sha256),
      revision->pdf, skipped, revision->a, revision->b);
  auto attrs = signed_attrs::build_attributes(digest, signer_cert);
  if (!attrs) return std::unexpected(attrs.error());

  Tbs tbs;
  tbs.pdf = std::move(revision->pdf);
  tbs.prefix_len = skipped;
  // The token signs the hash of the attributes, not the byte range digest, which only travels
  // inside them. The hash is taken before the next line moves the attributes away.
  tbs.hash = crypto::sha256(*attrs);
  tbs.signed_attrs_der = std::move(*attrs);
  tbs.signer_cert_der.assign(signer_cert.begin(), signer_cert.end());
  tbs.chain_der = chain;
  tbs.byte_range = {0, revision->a, revision->b, revision->c};
  tbs.contents_offset = revision->contents_offset;
  tbs.contents_len = revision->contents_len;
  return tbs;
}

}  // namespace

Result<Tbs> prepare_tbs(ByteView input, const PlacementInput& placement, const DrawSignature& draw,
                        ByteView signer_cert, const std::vector<Bytes>& chain,
                        const SigningTime& signing_time, bool want_timestamp) {
  // `draw` converts to a SignaturePicture without a cache, and the missing hasher selects the form
  // that hashes the whole file.
  return prepare(input, std::nullopt, placement, draw, signer_cert, chain, signing_time,
                 want_timestamp, std::nullopt);
}

Result<Tbs> prepare_appended_tbs(ByteView input, crypto::Hasher input_hash,
                                 const PlacementInput& placement, const SignaturePicture& picture,
                                 ByteView signer_cert, const std::vector<Bytes>& chain,
                                 const SigningTime& signing_time, bool want_timestamp,
                                 std::optional<incremental::RawTitleScan> raw_titles) {
  return prepare(input, std::move(input_hash), placement, picture, signer_cert, chain, signing_time,
                 want_timestamp, raw_titles);
}

Result<Bytes> write_cms_into_revision(Bytes pdf, std::uint64_t contents_offset,
                                      std::uint64_t contents_len, ByteView cms) {
  // The order matters: the offset is compared with the size before the subtraction, which would
  // otherwise wrap, and a length under 2 would make `room` below wrap. contents_offset indexes
  // `pdf` itself, so for a Tbs whose prefix_len is not 0 the prefix must be added to the bytes or
  // taken off the offset first.
  if (contents_len < 2 || contents_offset > pdf.size() ||
      pdf.size() - contents_offset < contents_len) {
    return std::unexpected(PadesError::pdf("/Contents window lies outside the file"));
  }
  const std::uint64_t room = contents_len - 2;
  // A window of 32770 has room for 32768 digits: 16384 container bytes fit, while 16385 need 32770
  // digits and are refused with 16384 reported as the limit.
  if (2 * std::uint64_t{cms.size()} > room) {
    return std::unexpected(PadesError::content_size(cms.size(), room / 2));
  }
  const std::string hex = hex::encode(cms);
  // Starts one past the "<", leaving both delimiters alone. A container shorter than the room
  // keeps zeros behind it, so no byte outside the window moves.
  const auto start = pdf.begin() + static_cast<std::ptrdiff_t>(contents_offset + 1);
  std::fill_n(start, room, '0');
  std::ranges::copy(hex, start);
  return pdf;
}

}  // namespace kalvex::pades
