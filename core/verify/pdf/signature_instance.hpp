#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "base/bytes.hpp"

namespace kalvex::verify::pdf {

// What follows a signature in its file: the revision it signs, bytes [0, E)
// with E the end of its second range, against the whole file.
enum class Coverage : std::uint8_t {
  CoversEof = 0,        // E is the end of the file
  Superseded = 1,       // every later change is allowed, and a later signature made some
  LtvRevision = 2,      // every later change is validation data, and the store holds a usable item
  UnmanagedChange = 3,  // anything else
};

// One signature found in the file.
struct SignatureInstance {
  // [a, b, c, d]: bytes [a, a+b) and [c, c+d) are signed.
  std::array<std::uint64_t, 4> byte_range{};
  // The /Contents value hex-decoded: the CMS's DER element followed by zero
  // bytes only; never null. Entries that name the same value share one copy.
  std::shared_ptr<const Bytes> cms_der;
  // The signed bytes [a, a+b) and [c, c+d): views of the file that was
  // scanned, which must outlive them. Hash them in turn; they are not joined.
  std::array<ByteView, 2> signed_content;
  bool is_doc_timestamp = false;
  Coverage coverage = Coverage::CoversEof;
  // A revision after this signature added or changed the catalog's /DSS.
  bool dss_added_after = false;
  // The later document timestamps whose signed revision includes such a
  // revision, as indices into `PdfSignatures::entries`.
  std::vector<std::size_t> dss_timestamped_by;
};

// A signature dictionary that cannot be read as a signature (its /ByteRange
// or /Contents missing, damaged or out of place): reported as a format
// failure, never left out.
struct UnreadableSignature {
  // Named a document timestamp by its dictionary.
  bool is_doc_timestamp = false;
};

using SignatureEntry = std::variant<SignatureInstance, UnreadableSignature>;

// The entries that read as signatures, in order.
std::vector<SignatureInstance> readable_instances(std::vector<SignatureEntry> entries);

}  // namespace kalvex::verify::pdf
