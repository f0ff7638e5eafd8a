#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/bytes.hpp"
#include "core/verify/report/report.hpp"

namespace kalvex::verify::xades {

// A stand-alone XML file: one report entry per XML Signature element in
// document order, detached references answered with `original` whatever
// their URI. Unreadable XML and XML without a signature are notes.
VerifyReport verify_xml(ByteView file, std::optional<ByteView> original,
                        const std::vector<Bytes>& anchors, std::int64_t at);

}  // namespace kalvex::verify::xades
