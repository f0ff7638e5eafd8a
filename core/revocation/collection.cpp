/*
 * Gathers OCSP responses and CRLs for a certificate chain through a fetcher supplied by the
 * caller. collect_for_chain first indexes the chain by subject, then hands each certificate to
 * Collection::handle, which tries OCSP and turns to the CRLs only when that gives nothing usable.
 * One Collection carries the issuer index, the CRL cache, the count of transport calls and the
 * material for the whole run. Answers are checked for their outer form only; signatures, dates and
 * the status they state are not examined here.
 */
#include "core/revocation/collection.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <string>

#include "core/verify/chain/name_cn.hpp"
#include "core/verify/roots/normalize.hpp"
#include "platform/asn1/certificate.hpp"
#include "platform/asn1/distribution_points.hpp"
#include "platform/crypto/digest.hpp"
#include "platform/log/log.hpp"

namespace kalvex::revocation {
namespace {

namespace tag = asn1::tag;
using asn1::Reader;

constexpr log::Logger kLog{"pades::revocation_fetch"};
constexpr std::string_view kAuthorityInfoAccess = "1.3.6.1.5.5.7.1.1";
constexpr std::string_view kOcspMethod = "1.3.6.1.5.5.7.48.1";
constexpr std::string_view kOcspBasic = "1.3.6.1.5.5.7.48.1.1";
constexpr std::uint8_t kUri = 0x86;  // GeneralName uniformResourceIdentifier [6]

std::string oid_of(const asn1::Element& e) {
  return e.tag == tag::kOid ? asn1::oid_text(e.content).value_or("") : "";
}

// Takes the first access description with the OCSP method and a URI location. An entry that cannot
// be read before that point ends the search with none.
std::optional<std::string> ocsp_url(ByteView cert) {
  const auto value = ext_value(cert, kAuthorityInfoAccess);
  if (!value) return std::nullopt;
  auto list = asn1::read_one(*value);
  if (!list || list->tag != tag::kSequence) return std::nullopt;
  Reader descriptions(list->content);
  while (!descriptions.at_end()) {
    auto description = descriptions.next(tag::kSequence);
    if (!description) return std::nullopt;
    Reader parts(description->content);
    auto method = parts.next(tag::kOid);
    auto location = parts.next();
    if (!method || !location) return std::nullopt;
    if (oid_of(*method) == kOcspMethod && location->tag == kUri) {
      return std::string(as_text(location->content));
    }
  }
  return std::nullopt;
}

// Keeps the order of the certificate, which matters because the caller cuts the list to its first
// entries. Names other than URIs are passed over.
std::vector<std::string> crl_urls(ByteView cert) {
  std::vector<std::string> urls;
  const auto fields = asn1::parse_certificate(cert);
  if (!fields) return urls;
  for (const asn1::DistributionPointName& point : asn1::crl_distribution_points(*fields)) {
    for (const asn1::Element& general_name : point.full_name) {
      if (general_name.tag == kUri) urls.emplace_back(as_text(general_name.content));
    }
  }
  return urls;
}

// A successful OCSPResponse with a BasicOCSPResponse, or a bare BasicOCSPResponse.
bool usable_ocsp(ByteView body) {
  auto outer = asn1::read_one(body);
  if (!outer || outer->tag != tag::kSequence) return false;
  Reader fields(outer->content);
  // The ENUMERATED tells the two forms apart: a full response begins with its status, a bare basic
  // response with a SEQUENCE.
  if (auto status = fields.next_if(0x0A)) {  // ENUMERATED responseStatus
    // Only status 0 (successful) carries an answer; a status such as 3 (tryLater) is refused.
    if (status->content.size() != 1 || status->content[0] != 0) return false;
    auto wrapper = fields.next(tag::context(0));
    if (!wrapper) return false;
    auto bytes = asn1::read_one(wrapper->content);
    if (!bytes || bytes->tag != tag::kSequence) return false;
    Reader parts(bytes->content);
    auto type = parts.next(tag::kOid);
    auto octets = parts.next(tag::kOctetString);
    // The octet string holds the inner response, so the same function checks it by the bare form
    // below.
    return type && octets && oid_of(*type) == kOcspBasic && usable_ocsp(octets->content);
  }
  // No at_end test here, because a BasicOCSPResponse may carry certificates after the signature.
  auto tbs = fields.next(tag::kSequence);
  auto algorithm = fields.next(tag::kSequence);
  auto signature = fields.next(tag::kBitString);
  return tbs && algorithm && signature;
}

// Exactly three fields are accepted, unlike the OCSP check, since a CertificateList has nothing
// after its signature.
bool is_certificate_list(ByteView der) {
  auto outer = asn1::read_one(der);
  if (!outer || outer->tag != tag::kSequence) return false;
  Reader fields(outer->content);
  auto tbs = fields.next(tag::kSequence);
  auto algorithm = fields.next(tag::kSequence);
  auto signature = fields.next(tag::kBitString);
  return tbs && algorithm && signature && fields.at_end();
}

struct Collection {
  RevocationFetcher& fetcher;
  // The values are views into the caller's chain, so the chain must outlive the collection and
  // must not change during it.
  std::map<std::string, ByteView, std::less<>> issuers;  // subject DER -> certificate
  std::map<std::string, Bytes> crl_cache;
  // Counts calls to the fetcher, failed ones included; cache hits are free.
  int attempts = 0;
  RevocationMaterial material;

  // False when the cap stopped the work.
  bool handle(ByteView cert_der);
  bool try_ocsp(const asn1::CertificateFields& cert, ByteView cert_der, const std::string& name);
  bool fetch_crls(ByteView cert_der, const std::string& name);
};

bool Collection::try_ocsp(const asn1::CertificateFields& cert, ByteView cert_der,
                          const std::string& name) {
  // The issuer field of this certificate must equal the subject of another byte for byte. The
  // CertID needs that issuer's name and key, so without it no request can be built.
  const auto issuer = issuers.find(as_text(cert.issuer));
  if (issuer == issuers.end()) {
    kLog.debug(
        "revocation_fetch: {} issuer not present in the collected chain "
        "(root-less token?) — OCSP skipped, falling back to CRL",
        name);
    return false;
  }
  const auto url = ocsp_url(cert_der);
  if (!url) {
    kLog.debug(
        "revocation_fetch: {} has an issuer in the chain but no AIA OCSP URL — falling back to CRL",
        name);
    return false;
  }
  const auto request = build_ocsp_request(cert_der, issuer->second);
  if (!request) {
    kLog.warn(
        "revocation_fetch: {} has an AIA OCSP URL but the request could not be "
        "built (issuer SPKI/serial encode failed) — falling back to CRL",
        name);
    return false;
  }
  // Needs no cap test of its own, because handle has checked the cap just before and at most one
  // call is made here.
  ++attempts;
  auto body = fetcher.fetch_ocsp(*url, *request);
  if (!body) {
    kLog.warn("revocation_fetch: {} OCSP fetch from {} failed: {}", name, *url,
              diagnostic(body.error()));
    return false;
  }
  // Only a successful answer with a basic response says anything about the
  // certificate; anything else leaves the CRL to speak.
  if (!usable_ocsp(*body)) {
    kLog.warn(
        "revocation_fetch: {} OCSP response from {} did not parse as "
        "OCSPResponse/BasicOCSPResponse",
        name, *url);
    return false;
  }
  kLog.debug("revocation_fetch: {} OCSP ok via {}", name, *url);
  material.ocsp_responses.push_back(std::move(*body));
  return true;
}

bool Collection::fetch_crls(ByteView cert_der, const std::string& name) {
  std::vector<std::string> urls = crl_urls(cert_der);
  if (urls.empty()) {
    kLog.warn(
        "revocation_fetch: {} has no CDP (CRL Distribution Point) either — no "
        "revocation source at all for this cert",
        name);
    return true;
  }
  // Bounds the cost of one certificate to 1 OCSP and 4 CRL calls. At that worst case three
  // certificates use 15 of the 16 attempts, and the fourth has one left for OCSP.
  if (urls.size() > kMaxCrlUrlsPerCert) urls.resize(kMaxCrlUrlsPerCert);
  for (const std::string& url : urls) {
    // Looked up before the cap test, so a CRL already fetched still serves later certificates when
    // no attempts are left. Failed URLs are not cached and are tried again for the next
    // certificate.
    if (const auto cached = crl_cache.find(url); cached != crl_cache.end()) {
      // The certificate that fetched this CRL has already added it; comparing the bytes keeps it
      // from being listed twice.
      if (std::ranges::find(material.crls, cached->second) == material.crls.end()) {
        material.crls.push_back(cached->second);
      }
      continue;
    }
    if (attempts >= kMaxFetchAttempts) {
      kLog.warn("revocation_fetch: MAX_FETCH_ATTEMPTS reached mid-CRL-loop for {}", name);
      // Still true: handle reports the cap itself when the next certificate comes.
      return true;
    }
    ++attempts;
    auto body = fetcher.fetch_crl(url);
    if (!body) {
      kLog.warn("revocation_fetch: {} CRL fetch from {} failed: {}", name, url,
                diagnostic(body.error()));
      continue;
    }
    // Servers may send PEM or DER; the form check, the cache and the material all use the DER.
    auto der = verify::roots::normalize_to_der(*body);
    if (!der || !is_certificate_list(*der)) {
      kLog.warn(
          "revocation_fetch: {} CRL fetched from {} but did not parse as a "
          "CertificateList (DER or PEM)",
          name, url);
      continue;
    }
    kLog.debug("revocation_fetch: {} CRL ok via {}", name, url);
    // The cache takes a copy and must come before the move on the next line, which empties der.
    crl_cache.emplace(url, *der);
    material.crls.push_back(std::move(*der));
  }
  return true;
}

bool Collection::handle(ByteView cert_der) {
  auto cert = asn1::parse_certificate(cert_der);
  const std::string name = cert ? verify::chain::name_label(cert->subject) : "None";
  // Tested before anything else, so that false ends the loop over the chain while a certificate
  // that is merely skipped returns true.
  if (attempts >= kMaxFetchAttempts) {
    kLog.warn(
        "revocation_fetch: MAX_FETCH_ATTEMPTS ({}) reached — {} and any "
        "remaining chain certs were not attempted",
        kMaxFetchAttempts, name);
    return false;
  }
  if (!cert) {
    kLog.warn("revocation_fetch: {} subject/issuer DER encode failed — skipped", name);
    return true;
  }
  // A root is recognised by equal subject and issuer names.
  if (std::ranges::equal(cert->subject, cert->issuer)) {
    kLog.debug("revocation_fetch: {} is self-signed (root) — no LTV revocation needed", name);
    return true;
  }
  if (try_ocsp(*cert, cert_der, name)) return true;
  return fetch_crls(cert_der, name);
}

}  // namespace

std::optional<Bytes> ext_value(ByteView cert, std::string_view oid) {
  auto fields = asn1::parse_certificate(cert);
  if (!fields) return std::nullopt;
  const auto extension = asn1::find_extension(*fields, oid);
  if (!extension) return std::nullopt;
  return Bytes(extension->value.begin(), extension->value.end());
}

std::optional<Bytes> build_ocsp_request(ByteView cert, ByteView issuer) {
  auto leaf = asn1::parse_certificate(cert);
  auto ca = asn1::parse_certificate(issuer);
  if (!leaf || !ca) return std::nullopt;
  const auto key = asn1::subject_public_key(ca->spki);
  // The first content byte of a BIT STRING counts its unused bits, and a key must have none.
  if (!key || key->content.empty() || key->content[0] != 0) return std::nullopt;
  const auto name_hash = crypto::sha1(ca->subject);
  // The CertID hashes the key bits alone, so the unused-bits byte is dropped, as are the tag and
  // length.
  const auto key_hash = crypto::sha1(key->content.subspan(1));
  const Bytes sha1 = asn1::sequence({*asn1::oid("1.3.14.3.2.26"), asn1::null_value()});
  // The serial's content bytes go in as they stand in the certificate, so a leading zero byte is
  // kept and the responder can match the number.
  const Bytes cert_id =
      asn1::sequence({sha1, asn1::octet_string(name_hash), asn1::octet_string(key_hash),
                      asn1::tlv(tag::kInteger, leaf->serial_content)});
  // Each layer adds one SEQUENCE: Request, requestList, TBSRequest and OCSPRequest. The optional
  // fields are left out.
  const Bytes request = asn1::sequence({cert_id});
  const Bytes request_list = asn1::sequence({request});
  const Bytes tbs_request = asn1::sequence({request_list});
  return asn1::sequence({tbs_request});
}

RevocationMaterial collect_for_chain(const std::vector<Bytes>& chain, RevocationFetcher& fetcher) {
  Collection collection{fetcher, {}, {}, 0, {}};
  for (const Bytes& cert : chain) {
    // The index is complete before the first fetch, so the chain may come in any order. Unreadable
    // certificates are left out, and for equal subjects the later one stays.
    if (auto fields = asn1::parse_certificate(cert)) {
      collection.issuers[std::string(as_text(fields->subject))] = cert;
    }
  }
  for (const Bytes& cert : chain) {
    if (!collection.handle(cert)) break;
  }
  if (collection.material.ocsp_responses.empty() && collection.material.crls.empty()) {
    kLog.warn(
        "revocation_fetch: FINAL — no revocation material collected for any cert in the chain ({} "
        "cert(s) considered) — this is exactly what turns into "
        "PresignVerdict::RevocationUnavailable",
        chain.size());
  }
  // A member is not moved on return by itself; without std::move the collected bodies would be
  // copied.
  return std::move(collection.material);
}

}  // namespace kalvex::revocation
