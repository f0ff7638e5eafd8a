#pragma once

#include <vector>

#include "core/verify/pdf/revision_changes.hpp"
#include "core/verify/pdf/signature_fields.hpp"

namespace kalvex::verify::pdf {

// How the changes after a signed revision stand.
enum class ChangeVerdict {
  SignaturesAdded,  // all allowed, and a later signature made some
  ValidationData,   // all allowed, and some add validation data; no later signature
  Other,            // anything else, no change at all included
};

// Judges every changed object of `changes` against the signed revision:
// allowed are objects whose value equals their signed version, the
// validation data of the /DSS, the objects of the `later` signature fields
// (their signature dictionaries, fields, widgets, appearance streams and the
// new objects only those use), and the catalog, AcroForm, pages and /Dests
// where they differ only by what such changes bring.
ChangeVerdict judge_changes(const kalvex::pdf::Document& signed_revision,
                            const kalvex::pdf::Document& whole, const RevisionChanges& changes,
                            const std::vector<const SignatureField*>& later);

}  // namespace kalvex::verify::pdf
