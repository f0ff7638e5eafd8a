#pragma once

#include <cstdint>
#include <vector>

#include "base/bytes.hpp"
#include "core/verify/pdf/signature_fields.hpp"
#include "core/verify/pdf/signature_instance.hpp"
#include "platform/pdf/document.hpp"

namespace kalvex::verify::pdf {

// A signature of the file that reads as one, with the form fields whose /V
// it is; what a later signature may add is judged by these.
struct FoundSignature {
  std::uint64_t end = 0;  // of its second range
  std::vector<const SignatureField*> fields;
};

// Sets `coverage`, `dss_added_after` and `dss_timestamped_by` of every
// instance among `entries` by comparing the revision it signs with `whole`
// (the whole file `pdf` loaded; null when it does not load). `signatures`
// are all the file's readable signatures, kept entries or not;
// `store_usable` whether the file's store holds a usable item.
void assign_coverage(std::vector<SignatureEntry>& entries, ByteView pdf,
                     const kalvex::pdf::Document* whole,
                     const std::vector<FoundSignature>& signatures, bool store_usable);

}  // namespace kalvex::verify::pdf
