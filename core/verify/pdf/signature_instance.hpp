#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/bytes.hpp"

namespace kalvex::verify::pdf {

// What follows a signature in its file.
enum class Coverage : std::uint8_t {
  CoversEof = 0,        // the second range ends at the end of the file
  Superseded = 1,       // another signature's second range ends later
  LtvRevision = 2,      // ends furthest; a validation-data revision follows
  UnmanagedChange = 3,  // ends furthest; anything else follows
};

// One signature found by the byte scan.
struct SignatureInstance {
  // [a, b, c, d]: bytes [a, a+b) and [c, c+d) are signed.
  std::array<std::uint64_t, 4> byte_range{};
  // The /Contents value hex-decoded, zero padding included; never null.
  // Instances whose ranges name the same value share one decoded copy.
  std::shared_ptr<const Bytes> cms_der;
  // The signed bytes [a, a+b) and [c, c+d): views of the file that was
  // scanned, which must outlive them. Hash them in turn; they are not joined.
  std::array<ByteView, 2> signed_content;
  bool is_doc_timestamp = false;
  Coverage coverage = Coverage::CoversEof;
};

// The document security store's lists, in the order of their /DSS arrays.
struct DssMaterial {
  std::vector<Bytes> certs;
  std::vector<Bytes> crls;
  std::vector<Bytes> ocsps;
};

// Reads the document security store of a whole file; an empty DssMaterial
// when there is none or it cannot be read.
using DssReader = std::function<DssMaterial(ByteView pdf)>;

}  // namespace kalvex::verify::pdf
