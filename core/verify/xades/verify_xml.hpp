#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "core/verify/report/report.hpp"
#include "core/verify/xades/evaluate_one.hpp"
#include "core/verify/xmldsig/outcome.hpp"

namespace kalvex::verify::xades {

// Every XML Signature element of an XML file evaluated in document order,
// detached references answered by `resolver`; unreadable XML and XML without
// a signature give the note of the file instead.
std::expected<std::vector<XadesEvaluation>, std::string> evaluate_xml(
    ByteView file, const xmldsig::ReferenceResolver& resolver, const std::vector<Bytes>& anchors,
    std::int64_t at);

// A stand-alone XML file: one report entry per XML Signature element in
// document order, detached references answered with `original` whatever
// their URI. Unreadable XML and XML without a signature are notes.
VerifyReport verify_xml(ByteView file, std::optional<ByteView> original,
                        const std::vector<Bytes>& anchors, std::int64_t at);

}  // namespace kalvex::verify::xades
