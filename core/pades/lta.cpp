/*
 * Extends a signed PDF by up to two appended revisions: a store with certificates, CRLs and OCSP
 * responses, then a document timestamp. The signer's chain and the certificates found inside the
 * document's existing timestamps go through revocation collection separately, and both yields are
 * merged into one store. The timestamp step runs last and takes the file with the store as its
 * input, so its digest is computed with the store in place.
 */
#include "core/pades/lta.hpp"

#include <algorithm>

#include "base/hex.hpp"
#include "core/incremental/doctimestamp_revision.hpp"
#include "core/incremental/dss_revision.hpp"
#include "core/incremental/scan.hpp"
#include "core/pades/tbs.hpp"
#include "core/revocation/collection.hpp"
#include "core/tsp/timestamp_check.hpp"
#include "core/tsp/tsa.hpp"
#include "core/verify/cms/embedded_certs.hpp"
#include "core/verify/cms/signed_data.hpp"
#include "core/verify/pdf/discover.hpp"
#include "core/verify/timestamp/token.hpp"
#include "platform/asn1/certificate.hpp"
#include "platform/asn1/leading_length.hpp"
#include "platform/crypto/digest.hpp"

namespace kalvex::pades::lta {
namespace {

// The certificates that decode, in order.
std::vector<Bytes> parse_chain(const std::vector<Bytes>& certs) {
  std::vector<Bytes> out;
  for (const Bytes& cert : certs) {
    // An entry that does not decode is dropped without an error, so one bad certificate does not
    // stop the collection for the rest.
    if (asn1::parse_certificate(cert)) out.push_back(cert);
  }
  return out;
}

// Upper-case hex SHA-1 of a signature's CMS.
std::string vri_key(ByteView cms) {
  // The space for a signature's CMS is usually larger than the CMS and padded at the end. The hash
  // is taken over the leading element alone, as padding would change the key.
  return hex::encode_upper(crypto::sha1(asn1::leading_element(cms)));
}

// Certificates carried by the document's timestamps, each once, in order.
std::vector<Bytes> timestamp_certificates(const std::vector<verify::pdf::SignatureInstance>& sigs) {
  std::vector<Bytes> certs;
  for (const auto& sig : sigs) {
    const ByteView cms = asn1::leading_element(*sig.cms_der);
    Bytes token(cms.begin(), cms.end());
    // A document timestamp's CMS is itself the token. An ordinary signature carries its token
    // inside, so the one at index 0 is pulled out; a signature that yields none adds no
    // certificates.
    if (!sig.is_doc_timestamp) {
      auto extracted = verify::timestamp::extract_token_at(cms, 0);
      if (!extracted) continue;
      token = std::move(extracted->token);
    }
    auto signed_data = verify::cms::parse_signed_data(token);
    if (!signed_data) continue;
    for (const verify::cms::Certificate& cert : verify::cms::embedded_certs(*signed_data)) {
      const Bytes der(cert.der().begin(), cert.der().end());
      // Compares whole DER encodings, so two timestamps that carry the same authority certificate
      // add it once.
      if (std::ranges::find(certs, der) == certs.end()) certs.push_back(der);
    }
  }
  return certs;
}

void append(std::vector<Bytes>& to, std::vector<Bytes> from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

Result<Bytes> add_doc_timestamp(Bytes with_store, tsp::TsaClient& client) {
  auto revision = incremental::build_doctimestamp_revision(with_store);
  if (!revision) return std::unexpected(PadesError::revision(revision.error()));
  // The revision's digest serves both this request and the check below, so a token over other
  // bytes is refused before it is written.
  auto request = tsp::build_tsq(revision->digest);
  if (!request) return std::unexpected(PadesError::cms("TSQ: " + tsp::display(request.error())));
  auto response = client.request_timestamp(*request);
  if (!response) return std::unexpected(PadesError::cms("TSA: " + tsp::display(response.error())));
  auto token = tsp::parse_tsr(*response);
  if (!token) return std::unexpected(PadesError::cms("TSR: " + tsp::display(token.error())));
  if (auto checked = tsp::check_token(*token, revision->digest); !checked) {
    return std::unexpected(PadesError::cms("TSR: " + tsp::display(checked.error())));
  }
  // The token must fit the space the revision reserved for it; the write reports
  // ContentSizeInsufficient when it does not.
  return write_cms_into_revision(std::move(revision->pdf), revision->contents_offset,
                                 revision->contents_len, *token);
}

}  // namespace

Result<Bytes> finalize_ltv_from_signed(ByteView signed_pdf, const std::vector<Bytes>& signer_chain,
                                       revocation::RevocationFetcher& fetcher,
                                       tsp::TsaClient* archive_client) {
  // Refused before anything is fetched: the store could not be appended.
  const auto prev = incremental::prev_startxref(signed_pdf);
  if (!prev) return std::unexpected(PadesError::pdf("previous startxref not found"));
  if (!incremental::classic_xref_at(signed_pdf, *prev)) {
    return std::unexpected(PadesError::pdf(std::string(incremental::kDssNeedsClassicXref)));
  }
  // A dictionary that does not read as a signature has no CMS to take
  // certificates or a /VRI key from.
  const std::vector<verify::pdf::SignatureInstance> signatures =
      verify::pdf::readable_instances(verify::pdf::discover_signatures(signed_pdf).entries);
  auto signer_material = revocation::collect_for_chain(parse_chain(signer_chain), fetcher);
  const std::vector<Bytes> stamp_certs = timestamp_certificates(signatures);
  auto stamp_material = revocation::collect_for_chain(parse_chain(stamp_certs), fetcher);

  incremental::DssContent content;
  // The store receives `signer_chain` as given; the filtering by parse_chain applies to the
  // revocation lookup alone.
  content.certs = signer_chain;
  append(content.certs, stamp_certs);
  content.crls = std::move(signer_material.crls);
  append(content.crls, std::move(stamp_material.crls));
  content.ocsps = std::move(signer_material.ocsp_responses);
  append(content.ocsps, std::move(stamp_material.ocsp_responses));
  for (const auto& sig : signatures) {
    // Document timestamps get no /VRI key of their own. Their certificates and revocation material
    // still reach the store through `stamp_certs`.
    if (!sig.is_doc_timestamp) content.vri_keys.push_back(vri_key(*sig.cms_der));
  }
  auto with_store = incremental::build_dss_revision(signed_pdf, content);
  if (!with_store) return std::unexpected(PadesError::revision(with_store.error()));
  // Without an archive client the file with the store is the finished result, at B-LT.
  if (!archive_client) return std::move(*with_store);
  return add_doc_timestamp(std::move(*with_store), *archive_client);
}

}  // namespace kalvex::pades::lta
