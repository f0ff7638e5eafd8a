/*
 * Decides whether the signed properties name the certificate that the signature was checked with.
 * It finds the signing certificate element, then hashes the signer's DER with the algorithm of
 * each digest listed there until one agrees. One match is enough; without it the refusal tells an
 * unsupported algorithm from a wrong certificate.
 */
#include "core/verify/xades/signer_binding.hpp"

#include <vector>

#include "core/verify/xmldsig/algorithms.hpp"
#include "core/verify/xmldsig/scoped.hpp"
#include "core/verify/xmldsig/text.hpp"

namespace kalvex::verify::xades {
namespace {

using xmldsig::Refusal;
using xmldsig::Scoped;

// Collects direct children only, in document order. Each child's namespace is tested on its own,
// so parent and child may use different accepted XAdES namespaces.
std::vector<Scoped> xades_children(const Scoped& parent, std::string_view local) {
  std::vector<Scoped> out;
  for (const c14n::Element* child : parent.element->child_elements()) {
    if (child->local != local) continue;
    Scoped scoped = parent.below(*child);
    if (xmldsig::is_xades_namespace(scoped.namespace_uri())) out.push_back(std::move(scoped));
  }
  return out;
}

std::optional<Scoped> signing_certificate(const Scoped& properties) {
  for (const auto& signature_properties : xades_children(properties, "SignedSignatureProperties")) {
    // V2 is preferred within one SignedSignatureProperties. Once it is found the older form is not
    // consulted, even if the digests in V2 do not match.
    for (const auto name : {"SigningCertificateV2", "SigningCertificate"}) {
      auto found = xades_children(signature_properties, name);
      if (!found.empty()) return std::move(found.front());
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<Refusal> check_signer_binding(const xmldsig::Located& signed_properties,
                                            const cms::Certificate& signer) {
  const auto certificate =
      signing_certificate(Scoped::at(*signed_properties.element, signed_properties.ancestors));
  if (!certificate) return Refusal::structure("SigningCertificate yok");
  // Remembers the first unknown algorithm without stopping: a SHA-1 entry followed by a matching
  // SHA-256 entry still binds the signer.
  std::optional<std::string> unsupported;
  for (const auto& cert : xades_children(*certificate, "Cert")) {
    for (const auto& cert_digest : xades_children(cert, "CertDigest")) {
      const auto method = cert_digest.dsig_child("DigestMethod");
      const auto value = cert_digest.dsig_child("DigestValue");
      if (!method || !value) continue;
      const std::string algorithm(method->element->attr("Algorithm").value_or(""));
      const auto digest = xmldsig::digest_method(algorithm);
      if (!digest) {
        if (!unsupported) unsupported = algorithm;
        continue;
      }
      if (xmldsig::decode_b64(value->element->text()) == cms::hash(*digest, signer.der())) {
        return std::nullopt;
      }
    }
  }
  // Reported ahead of the mismatch, because a digest that could not be computed leaves open
  // whether it named this certificate.
  if (unsupported)
    return Refusal::not_supported("SigningCertificate DigestMethod: " + *unsupported);
  return Refusal::structure("SigningCertificate KeyInfo'daki sertifikayı göstermiyor");
}

}  // namespace kalvex::verify::xades
