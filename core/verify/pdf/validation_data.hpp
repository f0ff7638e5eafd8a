#pragma once

#include <cstdint>
#include <functional>
#include <set>

#include "platform/pdf/document.hpp"

namespace kalvex::verify::pdf {

// Reads what a reference names in one revision of a file; anything else is
// returned as it is, and an object that cannot be read is null.
using Fetch = std::function<kalvex::pdf::Value(const kalvex::pdf::Value&)>;

// The object numbers of a revision's validation data: its /DSS dictionary,
// the lists and streams of /Certs, /CRLs and /OCSPs, its /VRI dictionary and
// entries with their lists and timestamp streams.
std::set<std::uint32_t> validation_data(const kalvex::pdf::Dict& trailer, const Fetch& fetch);
std::set<std::uint32_t> validation_data(const kalvex::pdf::Document& document);

}  // namespace kalvex::verify::pdf
