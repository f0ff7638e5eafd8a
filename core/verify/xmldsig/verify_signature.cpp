/*
 * Runs the checks on one signature in a fixed order and returns at the first that fails. The
 * certificates are read first, then the layout, the canonicalization method and the references are
 * checked; each reference adds to a shared `Coverage`, which `covers_content` judges once all have
 * passed. Only then is SignedInfo canonicalized and its signature value checked with the signer's
 * key. The outcome is passed through `refused` on failure, so it keeps the certificates already
 * read.
 */
#include "core/verify/xmldsig/verify_signature.hpp"

#include <algorithm>

#include "core/verify/c14n/exclusive.hpp"
#include "core/verify/c14n/inclusive.hpp"
#include "core/verify/xmldsig/algorithms.hpp"
#include "core/verify/xmldsig/references.hpp"
#include "core/verify/xmldsig/signature_parts.hpp"
#include "core/verify/xmldsig/signature_value.hpp"
#include "core/verify/xmldsig/text.hpp"

namespace kalvex::verify::xmldsig {
namespace {

// The X509Certificates of KeyInfo in document order, as Base64 text.
std::vector<std::string> key_info_certificates(const std::optional<Scoped>& key_info) {
  std::vector<std::string> out;
  if (!key_info) return out;
  for (const auto& data : key_info->dsig_children("X509Data")) {
    for (const auto& certificate : data.dsig_children("X509Certificate")) {
      out.push_back(certificate.element->text());
    }
  }
  return out;
}

// The first certificate is the signer's; the others may be its issuers.
void read_certificates(const std::optional<Scoped>& key_info, XmlSigOutcome& outcome) {
  const auto texts = key_info_certificates(key_info);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    auto der = decode_b64(texts[i]);
    if (i > 0) {
      if (der) outcome.other_certificates.push_back(std::move(*der));
      continue;
    }
    // When the first certificate cannot be decoded or parsed, the signer stays unset; a later one
    // is not put in its place.
    if (!der) continue;
    if (auto parsed = cms::Certificate::parse(*der)) outcome.signer_cert = std::move(*parsed);
  }
}

// A root of an ASiC container that holds only signatures, this one among them.
bool is_signature_container(const Scoped& root, const c14n::Element& signature) {
  // The namespace is compared by prefix, so what follows that prefix in the URI is left open.
  if (root.element->local != "XAdESSignatures" ||
      !root.namespace_uri().starts_with(kAsicNamespacePrefix) ||
      !is_whitespace_only(root.element->text())) {
    return false;
  }
  bool found = false;
  for (const c14n::Element* child : root.element->child_elements()) {
    if (!root.below(*child).is(kDsigNamespace, "Signature")) return false;
    // The signature is matched by address, so another Signature with the same content does not
    // count as this one.
    found = found || child == &signature;
  }
  return found;
}

// Every content-bearing Object must be the covered one, and the references
// must cover the content in one of the shapes read here: enveloped over the
// document, enveloping over one Object or one detached file, or detached
// files inside a signature container.
bool covers_content(const SignatureContext& context, const SignatureParts& parts,
                    const Coverage& coverage) {
  for (const auto& object : parts.objects) {
    // With no covered Object the pointer is null, and then a single content-bearing Object is
    // enough to refuse. An Object with just QualifyingProperties may stay uncovered.
    if (is_content_bearing(object) && object.element != coverage.covered_object) return false;
  }
  const bool signature_is_root = context.signature.element == &context.document.root();
  // A signature that is itself the root has no surrounding document to envelop, so whole-document
  // coverage does not count for it.
  if (coverage.whole_document && !signature_is_root) return true;
  const std::size_t covered =
      coverage.detached.size() + (coverage.covered_object != nullptr ? 1 : 0);
  // Exactly one item may be covered here: one Object or one detached file passes, while an Object
  // plus a file makes 2 and goes on to the container test, which refuses a covered Object.
  if (signature_is_root && covered == 1) return true;
  const Scoped root = Scoped::at(context.document.root(), {});
  return is_signature_container(root, *context.signature.element) &&
         coverage.covered_object == nullptr && !coverage.detached.empty();
}

XmlSigOutcome refused(XmlSigOutcome outcome, Refusal refusal) {
  outcome.status = refusal.status;
  outcome.detail = std::move(refusal.detail);
  return outcome;
}

}  // namespace

XmlSigOutcome verify_signature_with(const SignedDocument& document, const Located& signature,
                                    const ReferenceResolver& resolver) {
  XmlSigOutcome outcome;
  const Scoped scoped = Scoped::at(*signature.element, signature.ancestors);
  const auto key_info = scoped.dsig_child("KeyInfo");
  read_certificates(key_info, outcome);

  // Asked apart from the full layout check below, so that a missing SignedInfo gets its own text.
  if (!scoped.dsig_child("SignedInfo")) {
    return refused(std::move(outcome), Refusal::structure("SignedInfo yok"));
  }
  const auto parts = signature_parts(scoped);
  if (!parts) {
    return refused(std::move(outcome),
                   Refusal::structure("imza elemanı XML-DSig yapısına uymuyor"));
  }

  const std::string c14n_method =
      std::string(parts->canonicalization_method.element->attr("Algorithm").value_or(""));
  if (c14n_method == kExclusiveC14n) {
    // The exclusive canonicalization below is called without a prefix list, so a signature that
    // carries one cannot be reproduced and is refused.
    if (parts->canonicalization_method.element->child("InclusiveNamespaces") != nullptr) {
      return refused(std::move(outcome), Refusal::not_supported("exc-c14n InclusiveNamespaces"));
    }
  } else if (c14n_method != kInclusiveC14n) {
    return refused(std::move(outcome), Refusal::not_supported("C14N: " + c14n_method));
  }
  // Without references the loop below would pass with nothing checked, and the signature would
  // cover no content.
  if (parts->references.empty()) {
    return refused(std::move(outcome),
                   Refusal::not_supported("Reference yok — imza belge içeriğini kapsamıyor"));
  }

  const SignatureContext context{document, signature, scoped, resolver};
  Coverage coverage;
  for (const auto& reference : parts->references) {
    if (auto refusal = verify_reference(context, reference, coverage)) {
      return refused(std::move(outcome), std::move(*refusal));
    }
  }
  if (!covers_content(context, *parts, coverage)) {
    return refused(
        std::move(outcome),
        Refusal::not_supported("içerik kapsaması yok veya desteklenmeyen/eksik-kapsanan şekil"));
  }
  // The missing signer is reported this late so that a failed reference or coverage check takes
  // precedence over it.
  if (!outcome.signer_cert) {
    return refused(std::move(outcome), Refusal::structure("imzacı sertifikası KeyInfo'da yok"));
  }

  // SignedInfo's ancestors are those of the Signature plus the Signature itself. Canonicalization
  // needs the full path, since namespaces declared higher up can be part of the signed bytes.
  c14n::Ancestors info_ancestors = signature.ancestors;
  info_ancestors.push_back(signature.element);
  const c14n::Element& info = *parts->signed_info.element;
  // The method is one of the two accepted above, so anything but inclusive is exclusive here.
  const std::string signed_info = c14n_method == kInclusiveC14n
                                      ? c14n::canonicalize_inclusive_subtree(info, info_ancestors)
                                      : c14n::canonicalize_exclusive_subtree(info, info_ancestors);
  const auto signature_value = decode_b64(parts->signature_value.element->text());
  if (!signature_value) {
    return refused(std::move(outcome), Refusal::structure("SignatureValue base64 çözülemedi"));
  }
  const std::string method_uri =
      std::string(parts->signature_method.element->attr("Algorithm").value_or(""));
  const auto method = signature_method(method_uri);
  if (!method) {
    return refused(std::move(outcome), Refusal::not_supported("SignatureMethod: " + method_uri));
  }
  const auto valid =
      check_signature_value(*outcome.signer_cert, *method, as_bytes(signed_info), *signature_value);
  // An error means the key or encoding could not be used, which is reported as unsupported. The
  // test for false comes second, because reading the value of a failed result is not allowed.
  if (!valid) return refused(std::move(outcome), Refusal::not_supported(valid.error()));
  if (!*valid) return refused(std::move(outcome), {XmlSigStatus::SignatureValueInvalid, {}});
  outcome.status = XmlSigStatus::Verified;
  outcome.signed_properties = coverage.signed_properties;
  // Detached files come first, then embedded ones. `coverage.detached` is moved from here, so this
  // must follow the coverage check.
  outcome.covered = std::move(coverage.detached);
  outcome.covered.insert(outcome.covered.end(), coverage.embedded.begin(), coverage.embedded.end());
  return outcome;
}

}  // namespace kalvex::verify::xmldsig
