#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/verify/xmldsig/outcome.hpp"
#include "core/verify/xmldsig/refusal.hpp"
#include "core/verify/xmldsig/scoped.hpp"
#include "core/verify/xmldsig/signed_document.hpp"

namespace kalvex::verify::xmldsig {

// One signature being checked, as its references see it.
struct SignatureContext {
  const SignedDocument& document;
  const Located& signature;
  const Scoped& scoped;  // the signature element with its namespaces
  const ReferenceResolver& resolver;
};

// What the verified references cover so far.
struct Coverage {
  bool whole_document = false;
  const c14n::Element* covered_object = nullptr;  // the last verified enveloping Object
  std::vector<std::string> embedded;              // "gömülü içerik (#id)", in Reference order
  std::vector<std::string> detached;              // URIs as written, in Reference order
  const Located* signed_properties = nullptr;     // what a SignedProperties reference read
};

// Resolves one Reference by its URI and Type, digests what it names and
// compares; a refusal ends the check.
std::optional<Refusal> verify_reference(const SignatureContext& context, const Scoped& reference,
                                        Coverage& coverage);

// Whether a Type names XAdES SignedProperties.
bool is_signed_properties_type(std::string_view type);

}  // namespace kalvex::verify::xmldsig
