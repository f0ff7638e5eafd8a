#pragma once

#include <vector>

#include "core/verify/pdf/later_validation_data.hpp"
#include "core/verify/pdf/revision_changes.hpp"
#include "core/verify/pdf/signature_fields.hpp"

namespace kalvex::verify::pdf {

// How the changes after a signed revision stand.
enum class ChangeVerdict {
  SignaturesAdded,  // all allowed, and a later signature made some
  ValidationData,   // all allowed, and some add validation data; no later signature
  Other,            // anything else, no change at all included
};

// What the file holds of the signatures after a signed revision.
struct LaterSignatures {
  // The form fields whose /V they are.
  std::vector<const SignatureField*> fields;
  // The validation data of the revisions they sign, short of the whole
  // file: those ending after `signed_end`, the end of the signed revision.
  const LaterValidationData* validation_data = nullptr;
  std::uint64_t signed_end = 0;
};

// Judges every changed object of `changes` against the signed revision:
// allowed are objects whose value equals their signed version; the
// validation data of the /DSS, of the whole file or of a later signed
// revision (a store that a later store replaced); the objects of the later
// signature fields (their signature dictionaries, fields, widgets,
// appearance streams and the new objects only those use); and the catalog,
// AcroForm, pages and /Dests where they differ only by what such changes
// bring.
ChangeVerdict judge_changes(const kalvex::pdf::Document& signed_revision,
                            const kalvex::pdf::Document& whole, const RevisionChanges& changes,
                            const LaterSignatures& later);

}  // namespace kalvex::verify::pdf
