/*
 * Copies a certificate's fields into a JSON object and takes the two short names from a CertView
 * built from the full subject and issuer.
 */
#include "app/commands/token/cert_dto.hpp"

#include "core/appearance/cert_view.hpp"
#include "base/hex.hpp"

namespace kalvex::commands::token {

nlohmann::ordered_json cert_dto_from(const pkcs11::CertInfo& certificate) {
  const auto view = appearance::CertView::from_dn(certificate.subject, certificate.issuer);
  // An ordered_json keeps insertion order, so the order of the assignments below is the key order
  // of the output.
  nlohmann::ordered_json dto;
  dto["thumbprint"] = certificate.thumbprint;
  dto["subject_cn"] = view.name;
  dto["issuer_cn"] = view.eshs_issuer;
  dto["subject"] = certificate.subject;
  dto["issuer"] = certificate.issuer;
  dto["valid_from"] = certificate.valid_from;
  dto["valid_to"] = certificate.valid_to;
  dto["ckaid_hex"] = hex::encode(certificate.ckaid);
  return dto;
}

}  // namespace kalvex::commands::token
