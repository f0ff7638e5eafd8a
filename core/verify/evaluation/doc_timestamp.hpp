#pragma once

#include "core/verify/evaluation/trust.hpp"
#include "core/verify/pdf/signature_instance.hpp"
#include "core/verify/report/report.hpp"

namespace kalvex::verify {

// A document timestamp: its token is the instance's CMS, the data it stamps
// the signed content, its authority judged against the evaluation's anchors.
// Fills the verdict, sub-indication, level, names and note.
SignatureReport evaluate_doc_timestamp(const pdf::SignatureInstance& instance, const Trust& trust);

}  // namespace kalvex::verify
