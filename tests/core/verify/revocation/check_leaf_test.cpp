/*
 * Runs check_leaf on certificates, CRLs and OCSP answers from the fixture directory and checks
 * both the status it returns and the messages it logs. Three tables describe the cases by fixture
 * name: OCSP alone, CRLs alone, and the two combined. run_cases turns the names into bytes, calls
 * check_leaf at the case's POE and looks for one message. Two further tests compare the whole log
 * of a good answer line by line. CRL dates are constants here, while OCSP dates are read from
 * files beside the answers, so those files have to match them.
 */
#include "core/verify/revocation/check_leaf.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/hex.hpp"
#include "platform/asn1/certificate.hpp"
#include "platform/asn1/der.hpp"
#include "platform/crypto/digest.hpp"
#include "tests/support/captured_log.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/pki.hpp"
#include "tests/support/software_key.hpp"

namespace kalvex::verify::revocation {
namespace {

namespace tag = asn1::tag;
using Status = RevocationStatus;

// The dates the fixture script gives rev-ca's CRLs and its revocation.
constexpr std::int64_t kRevokedAt = 2366841600;  // 2045-01-01T00:00:00Z
constexpr std::int64_t kCrlThis = 2369520000;    // 2045-02-01T00:00:00Z
constexpr std::int64_t kCrlNext = 2371939200;    // 2045-03-01T00:00:00Z
// 3650 days, with leap days left out; it only has to lie far beyond the windows tested.
constexpr std::int64_t kTenYears = 10 * 365 * 86400;

std::filesystem::path pki(const std::string& file) { return testing::verify_pki() / file; }

Bytes cert(const std::string& name) { return testing::read_file(pki(name + ".der")); }

// thisUpdate and nextUpdate of an OCSP answer, as the script wrote them.
struct OcspTimes {
  // Seconds since 1970. A next_update of 0 stands for an answer that carries none.
  std::int64_t this_update = 0, next_update = 0;
};
OcspTimes times(const std::string& name) {
  std::ifstream in(pki(name + ".times"));
  // A missing or short file leaves a string empty, and std::stoll throws on that, so a lost
  // fixture fails the test instead of passing for time 0. A "-" in second place marks an answer
  // without nextUpdate.
  std::string this_update, next_update;
  in >> this_update >> next_update;
  return {std::stoll(this_update), next_update == "-" ? 0 : std::stoll(next_update)};
}
std::int64_t this_update(const std::string& name) { return times(name).this_update; }
std::int64_t next_update(const std::string& name) { return times(name).next_update; }

// The BasicOCSPResponse inside an OCSPResponse, as a view into it.
ByteView basic_response(ByteView response) {
  // Works inward through the wrapping: past the response status, into the [0] element, past the
  // type OID, to the octet string whose content is the basic response. Every read is dereferenced
  // as it comes, so the input must be a full OCSPResponse with its response bytes present.
  auto outer = asn1::read_one(response);
  asn1::Reader fields(outer->content);
  // 0x0A is the ENUMERATED tag of the status. The value is not needed, but the reader has to move
  // past it to reach the [0] element.
  fields.next(0x0A);
  auto wrapper = fields.next(tag::context(0));
  auto bytes = asn1::read_one(wrapper->content);
  asn1::Reader parts(bytes->content);
  parts.next(tag::kOid);
  return parts.next(tag::kOctetString)->content;
}

// The bytes with the last octet of the signature changed: the third element of
// `signed_part` (a CertificateList or a BasicOCSPResponse), a view into `bytes`.
Bytes with_changed_signature(const Bytes& bytes, ByteView signed_part) {
  asn1::Reader parts(asn1::read_one(signed_part)->content);
  // Both kinds of signed structure begin with the signed data and the signature algorithm, so two
  // reads lead to the signature bits for either.
  parts.next();
  parts.next();
  const ByteView signature = parts.next()->content;
  Bytes changed = bytes;
  // The pointer difference turns a place in the view into an index of the copy, which has the same
  // layout. A signature starting at offset 500 with 257 octets is changed at 756. Only one bit of
  // the last octet moves, so the tags and lengths still parse and the check fails at the
  // signature, not before it.
  changed[signature.data() + signature.size() - 1 - bytes.data()] ^= 0x01;
  return changed;
}

// A CRL of rev-ca built here, for what "openssl ca" cannot write: an entry
// (serial 01) with a critical extension.
Bytes crl_with_critical_entry() {
  const Bytes issuer_der = cert("rev-ca");
  const auto issuer = asn1::parse_certificate(issuer_der);
  // SHA-256 with RSA. The same value goes inside the signed part and beside the signature, where
  // X.509 wants the two to agree, and it must match the digest taken below.
  const Bytes algorithm = asn1::sequence({*asn1::oid("1.2.840.113549.1.1.11"), asn1::null_value()});
  // The BOOLEAN 0xFF is DER's true and marks the extension critical. Its identifier has to be one
  // check_leaf does not know, and the expected message in crl_cases() repeats it.
  const Bytes extension = asn1::sequence({*asn1::oid("1.3.6.1.4.1.55555.3"),
                                          asn1::tlv(tag::kBoolean, std::vector<std::uint8_t>{0xFF}),
                                          asn1::octet_string(asn1::null_value())});
  // A two-digit year below 50 means 20xx in UTCTime, so this is 2045-01-01, the date of
  // kRevokedAt. The dates of the list below are kCrlThis and kCrlNext in the same form.
  const Bytes entry =
      asn1::sequence({asn1::small_integer(1), asn1::tlv(tag::kUtcTime, as_bytes("450101000000Z")),
                      asn1::sequence({extension})});
  // The leading 1 is the version number of a v2 CRL, the first version that allows extensions on
  // entries. The issuer name is copied byte for byte from the CA certificate, so that the list
  // matches the leaf's issuer and gets as far as the entry check.
  const Bytes tbs = asn1::sequence(
      {asn1::small_integer(1), algorithm, Bytes(issuer->subject.begin(), issuer->subject.end()),
       asn1::tlv(tag::kUtcTime, as_bytes("450201000000Z")),
       asn1::tlv(tag::kUtcTime, as_bytes("450301000000Z")), asn1::sequence({entry})});
  const auto key = testing::SoftwareKey::load(pki("rev-ca.key"));
  const auto digest = crypto::sha256(tbs);
  const auto signature = key->sign_digest(digest);
  // A BIT STRING starts with the count of unused bits in its last octet; a signature fills whole
  // octets, so the count is 0.
  Bytes bits{0};
  bits.insert(bits.end(), signature->begin(), signature->end());
  return asn1::sequence({tbs, algorithm, asn1::tlv(tag::kBitString, bits)});
}

// Material by name: "<name>" is <name>.crl or <name>.der of the fixtures;
// "bare:<name>" the BasicOCSPResponse inside <name>.der; "flip:<name>" the
// file with its signature changed; "junk" five bytes of nothing;
// "critical-entry" the CRL above.
Bytes material(const std::string& name, const std::string& extension) {
  // The length shows up in the expected messages as "(5 bytes)", so changing it means changing
  // them as well.
  if (name == "junk") return {1, 2, 3, 4, 5};
  if (name == "critical-entry") return crl_with_critical_entry();
  if (name.starts_with("bare:")) {
    // The rest of the name is resolved by the same rules, so prefixes can be stacked:
    // "bare:flip:<name>" changes the signature and then unwraps. The other way round does not work
    // for an OCSP answer, because flipping needs the outer wrapping that "bare:" removes.
    const Bytes response = material(name.substr(5), extension);
    const ByteView basic = basic_response(response);
    // The view points into the local response, so the bytes have to be copied before it goes out
    // of scope.
    return Bytes(basic.begin(), basic.end());
  }
  if (name.starts_with("flip:")) {
    const Bytes bytes = material(name.substr(5), extension);
    // The extension tells the two kinds apart. A CRL file is the signed structure itself, while an
    // OCSP file holds it two levels down, and taking the wrong one would change bytes other than
    // the signature.
    return with_changed_signature(bytes, extension == ".der" ? basic_response(bytes) : bytes);
  }
  return testing::read_file(pki(name + extension));
}

// Keeps the order of the names: the index in a message such as "crl[0]" or "response[0]" is the
// position in the case's list.
std::vector<Bytes> all(const std::vector<std::string>& names, const std::string& extension) {
  std::vector<Bytes> out;
  for (const auto& name : names) out.push_back(material(name, extension));
  return out;
}

// Paths run from the leaf upwards, so the second entry is the issuer whose key and name the
// revocation material is held against.
const std::vector<std::string> kGood = {"rev-good", "rev-ca"};
const std::vector<std::string> kRevoked = {"rev-revoked", "rev-ca"};

struct Case {
  std::string what;
  std::vector<std::string> path, crls, ocsps;
  // A function rather than a number, so that the OCSP dates it depends on are read when the case
  // runs.
  std::function<std::int64_t()> poe;
  Status expected;
  std::string line;  // part of a message that must be logged; empty: none asked for
};

// n counts what was handed over, not what could be used, so a case that passes one unusable answer
// still expects 1. The line is logged when no answer settles the question.
std::string ocsp_final(std::size_t n) {
  return fmt::format(
      "check_leaf_ocsp: FINAL — no authenticated, POE-covering, Good response found among {} "
      "fetched -> Unknown",
      n);
}
std::string crl_final(std::size_t n) {
  return fmt::format(
      "check_leaf_crl: FINAL — no authenticated, POE-covering CRL issued by the leaf's own issuer "
      "found among {} fetched -> Unknown",
      n);
}
// The index is fixed at 0, so a case that uses this text must put the incomplete CRL first in its
// list.
std::string incomplete(const std::string& reason) {
  return "check_leaf_crl: crl[0] issuer matched + signature authenticated but the CRL is not "
         "complete for the leaf: " +
         reason + " — skipped";
}

// Most cases about ocsp-direct-good take its own thisUpdate as the POE, the plainest moment the
// answer covers.
std::int64_t ocsp_now() { return this_update("ocsp-direct-good"); }

// A Good answer counts when thisUpdate is at most 30 seconds after the POE and nextUpdate, if
// there is one, is not before it. With thisUpdate T, a POE of T-20 gives T <= T+10 and passes,
// while T-31 gives T <= T-1 and fails. A revocation is judged by its own date instead: one second
// after the POE is RevokedAfterPoe, the same second already RevokedBeforePoe. An answer that
// cannot be read, matched or authenticated is passed over and leaves Unknown unless another one
// settles it.
const std::vector<Case>& ocsp_cases() {
  // Built on the first call, which also reads the .times files for the expected messages, and kept
  // until the program ends, so the returned reference stays valid.
  static const std::vector<Case> cases = {
      {"a direct answer at its thisUpdate",
       kGood,
       {},
       {"ocsp-direct-good"},
       ocsp_now,
       Status::Good,
       "ocsp_authenticated: signed directly by the issuer — ok"},
      {"thisUpdate 20 s after the POE",
       kGood,
       {},
       {"ocsp-direct-good"},
       [] { return ocsp_now() - 20; },
       Status::Good,
       ""},
      {"thisUpdate 31 s after the POE",
       kGood,
       {},
       {"ocsp-direct-good"},
       [] { return ocsp_now() - 31; },
       Status::Unknown,
       fmt::format("check_leaf_ocsp: response[0].responses[0] Good but does NOT cover POE "
                   "(thisUpdate={} poe={}+30 not_superseded=true) — does not count",
                   ocsp_now(), ocsp_now() - 31)},
      {"the POE at nextUpdate",
       kGood,
       {},
       {"ocsp-direct-good"},
       [] { return next_update("ocsp-direct-good"); },
       Status::Good,
       ""},
      {"nextUpdate one second before the POE",
       kGood,
       {},
       {"ocsp-direct-good"},
       [] { return next_update("ocsp-direct-good") + 1; },
       Status::Unknown,
       "not_superseded=false"},
      {"no nextUpdate, ten years on",
       kGood,
       {},
       {"ocsp-direct-good-no-next"},
       [] { return this_update("ocsp-direct-good-no-next") + kTenYears; },
       Status::Good,
       ""},
      {"a SHA-256 CertID",
       kGood,
       {},
       {"ocsp-direct-sha256"},
       [] { return this_update("ocsp-direct-sha256"); },
       Status::Good,
       ""},
      {"a SHA-384 CertID never matches",
       kGood,
       {},
       {"ocsp-direct-sha384"},
       [] { return this_update("ocsp-direct-sha384"); },
       Status::Unknown,
       "ocsp_cert_id_matches: CertID hash algorithm oid=2.16.840.1.101.3.4.2.2 is neither SHA-1 "
       "nor SHA-256 — unsupported, treated as non-match"},
      {"revoked after the POE",
       kRevoked,
       {},
       {"ocsp-direct-revoked"},
       [] { return kRevokedAt - 1; },
       Status::RevokedAfterPoe,
       fmt::format("check_leaf_ocsp: response[0].responses[0] says REVOKED at {}", kRevokedAt)},
      {"revoked at the POE",
       kRevoked,
       {},
       {"ocsp-direct-revoked"},
       [] { return kRevokedAt; },
       Status::RevokedBeforePoe,
       ""},
      {"a revocation ends the check though a good answer came first",
       kRevoked,
       {},
       {"ocsp-revoked-leaf-good", "ocsp-direct-revoked"},
       [] { return this_update("ocsp-revoked-leaf-good"); },
       Status::RevokedAfterPoe,
       ""},
      {"the responder does not know the certificate",
       {"rev-unlisted", "rev-ca"},
       {},
       {"ocsp-direct-unknown"},
       [] { return this_update("ocsp-direct-unknown"); },
       Status::Unknown,
       "check_leaf_ocsp: response[0].responses[0] responder says UNKNOWN for this CertID (not "
       "authoritative either way)"},
      {"an answer about another certificate",
       kRevoked,
       {},
       {"ocsp-direct-good"},
       ocsp_now,
       Status::Unknown,
       "check_leaf_ocsp: response[0].responses[0] CertID does not match leaf"},
      {"a valid delegate",
       kGood,
       {},
       {"ocsp-delegate-good"},
       [] { return this_update("ocsp-delegate-good"); },
       Status::Good,
       "ocsp_authenticated: delegate[0] subject=Some(\"Kalvex Test rev-ocsp\") issuer_signed=true "
       "has_ocsp_signing_eku=true signed_this_response=true"},
      {"a delegate expired at producedAt",
       kGood,
       {},
       {"ocsp-delegate-expired"},
       [] { return this_update("ocsp-delegate-expired"); },
       Status::Unknown,
       "ocsp_authenticated: delegate[0] subject=Some(\"Kalvex Test rev-ocsp-expired\") is not "
       "valid at producedAt="},
      {"a delegate without id-kp-OCSPSigning",
       kGood,
       {},
       {"ocsp-delegate-no-eku"},
       [] { return this_update("ocsp-delegate-no-eku"); },
       Status::Unknown,
       "issuer_signed=true has_ocsp_signing_eku=false signed_this_response=false"},
      {"a delegate whose keyUsage lacks digitalSignature",
       kGood,
       {},
       {"ocsp-delegate-no-digsig"},
       [] { return this_update("ocsp-delegate-no-digsig"); },
       Status::Unknown,
       "ocsp_authenticated: delegate[0] subject=Some(\"Kalvex Test rev-ocsp-no-digsig\") has "
       "keyUsage without digitalSignature — not accepted as a delegate"},
      {"a delegate of another CA",
       kGood,
       {},
       {"ocsp-delegate-other-ca"},
       [] { return this_update("ocsp-delegate-other-ca"); },
       Status::Unknown,
       "issuer_signed=false has_ocsp_signing_eku=true signed_this_response=false"},
      {"a delegate's answer without the delegate",
       kGood,
       {},
       {"ocsp-delegate-no-certs"},
       [] { return this_update("ocsp-delegate-no-certs"); },
       Status::Unknown,
       "ocsp_authenticated: response carries no embedded certs at all"},
      {"a bare BasicOCSPResponse",
       kGood,
       {},
       {"bare:ocsp-direct-good"},
       ocsp_now,
       Status::Good,
       ""},
      {"an unreadable entry before a good answer",
       kGood,
       {},
       {"junk", "ocsp-direct-good"},
       ocsp_now,
       Status::Good,
       "check_leaf_ocsp: response[0] (5 bytes) did not parse as OCSPResponse/BasicOCSPResponse"},
      {"a changed signature",
       kGood,
       {},
       {"flip:ocsp-direct-good"},
       ocsp_now,
       Status::Unknown,
       "check_leaf_ocsp: response[0] did NOT authenticate (neither issuer-signed directly nor a "
       "valid issuer-signed OCSP-Signing-EKU delegate) — treated as unverifiable, ignored"},
  };
  return cases;
}

// The window has the same 30 seconds of slack: for a thisUpdate of 2369520000, a POE of 2369519969
// reaches only 2369519999 and does not count. The window matters only for a leaf that is not
// listed; a listed one is judged by its revocation date even ten years past nextUpdate. Before
// either, the list must come from the leaf's own issuer, carry a valid signature and be complete
// for the leaf. A list that falls short in one of these is skipped even when it names the leaf, as
// the delta CRL case shows.
const std::vector<Case>& crl_cases() {
  static const std::vector<Case> cases = {
      {"at thisUpdate", kGood, {"rev-ca"}, {}, [] { return kCrlThis; }, Status::Good, ""},
      {"thisUpdate 20 s after the POE",
       kGood,
       {"rev-ca"},
       {},
       [] { return kCrlThis - 20; },
       Status::Good,
       ""},
      {"thisUpdate 31 s after the POE",
       kGood,
       {"rev-ca"},
       {},
       [] { return kCrlThis - 31; },
       Status::Unknown,
       fmt::format("check_leaf_crl: crl[0] matched + authenticated but does NOT cover POE "
                   "(thisUpdate={} poe={}+30 not_superseded=true) — does not count toward Good",
                   kCrlThis, kCrlThis - 31)},
      {"the POE at nextUpdate", kGood, {"rev-ca"}, {}, [] { return kCrlNext; }, Status::Good, ""},
      {"nextUpdate one second before the POE",
       kGood,
       {"rev-ca"},
       {},
       [] { return kCrlNext + 1; },
       Status::Unknown,
       crl_final(1)},
      {"issued after the POE, revoked after it",
       kRevoked,
       {"rev-ca"},
       {},
       [] { return kRevokedAt - 1; },
       Status::RevokedAfterPoe,
       ""},
      {"revoked at the POE",
       kRevoked,
       {"rev-ca"},
       {},
       [] { return kRevokedAt; },
       Status::RevokedBeforePoe,
       ""},
      {"a listing counts whatever the window",
       kRevoked,
       {"rev-ca"},
       {},
       [] { return kCrlNext + kTenYears; },
       Status::RevokedBeforePoe,
       ""},
      {"the CRL of the level above",
       kGood,
       {"root"},
       {},
       [] { return kCrlThis; },
       Status::Unknown,
       "check_leaf_crl: crl[0] issuer=Some(\"Kalvex Test Root CA\") does not match the leaf's "
       "issuer Some(\"Kalvex Test Revocation CA\") — this CRL covers a DIFFERENT level of the "
       "chain"},
      {"a changed signature",
       kGood,
       {"flip:rev-ca"},
       {},
       [] { return kCrlThis; },
       Status::Unknown,
       "check_leaf_crl: crl[0] issuer DN matched but signature did NOT authenticate under the "
       "issuer's key (alg oid=1.2.840.113549.1.1.11) — skipped"},
      {"an unreadable CRL",
       kGood,
       {"junk", "rev-ca"},
       {},
       [] { return kCrlThis; },
       Status::Good,
       "check_leaf_crl: crl[0] (5 bytes) did not parse as CertificateList"},
      {"a delta CRL listing the leaf",
       kRevoked,
       {"rev-ca-delta"},
       {},
       [] { return kCrlThis; },
       Status::Unknown,
       incomplete("it is a delta CRL (deltaCRLIndicator)")},
      {"CA certificates only",
       kGood,
       {"rev-ca-only-ca"},
       {},
       [] { return kCrlThis; },
       Status::Unknown,
       incomplete("it is scoped to CA certificates only (onlyContainsCACerts)")},
      {"attribute certificates only",
       kGood,
       {"rev-ca-only-aa"},
       {},
       [] { return kCrlThis; },
       Status::Unknown,
       incomplete("it is scoped to attribute certificates only (onlyContainsAttributeCerts)")},
      {"some reasons only",
       kGood,
       {"rev-ca-some-reasons"},
       {},
       [] { return kCrlThis; },
       Status::Unknown,
       incomplete("it covers some revocation reasons only (onlySomeReasons)")},
      {"an indirect CRL",
       kGood,
       {"rev-ca-indirect"},
       {},
       [] { return kCrlThis; },
       Status::Unknown,
       incomplete("it is an indirect CRL (indirectCRL)")},
      {"another distribution point",
       kGood,
       {"rev-ca-idp-other"},
       {},
       [] { return kCrlThis; },
       Status::Unknown,
       incomplete("its issuingDistributionPoint names a distribution point the leaf's "
                  "cRLDistributionPoints do not list")},
      {"the leaf's own distribution point",
       kGood,
       {"rev-ca-idp-leaf"},
       {},
       [] { return kCrlThis; },
       Status::Good,
       ""},
      {"an unknown critical extension",
       kGood,
       {"rev-ca-critical"},
       {},
       [] { return kCrlThis; },
       Status::Unknown,
       incomplete("it carries an unknown critical extension oid=1.3.6.1.4.1.55555.2")},
      {"an entry with a critical extension",
       kGood,
       {"critical-entry"},
       {},
       [] { return kCrlThis; },
       Status::Unknown,
       incomplete("the entry for serial 01 carries a critical extension oid=1.3.6.1.4.1.55555.3")},
      {"an issuer whose keyUsage lacks cRLSign",
       {"leaf-of-rev-ca-no-crlsign", "rev-ca-no-crlsign"},
       {"rev-ca-no-crlsign"},
       {},
       [] { return kCrlThis; },
       Status::Unknown,
       "check_leaf_crl: crl[0] issuer DN matched but the issuer Some(\"Kalvex Test "
       "rev-ca-no-crlsign\") has keyUsage without cRLSign — skipped"},
  };
  return cases;
}

// A revocation found by either source beats a Good from the other, and a Good beats an Unknown.
// NotChecked comes out when neither source had material, or when the path has no leaf to check. A
// path with a leaf but no issuer gives Unknown instead, because material was there and could not
// be judged.
const std::vector<Case>& combined_cases() {
  static const std::vector<Case> cases = {
      {"OCSP good, CRL revoked",
       kRevoked,
       {"rev-ca"},
       {"ocsp-revoked-leaf-good"},
       [] { return this_update("ocsp-revoked-leaf-good"); },
       Status::RevokedAfterPoe,
       "revocation::check_leaf: ocsp=Good crl=RevokedAfterPoe -> combining"},
      {"OCSP unauthenticated, CRL good",
       kGood,
       {"rev-ca"},
       {"ocsp-delegate-other-ca"},
       [] { return kCrlThis; },
       Status::Good,
       "revocation::check_leaf: ocsp=Unknown crl=Good -> combining"},
      {"OCSP good, CRL not covering the POE",
       kGood,
       {"rev-ca"},
       {"ocsp-direct-good"},
       ocsp_now,
       Status::Good,
       crl_final(1)},
      {"both unknown",
       kGood,
       {"root"},
       {"ocsp-delegate-no-certs"},
       [] { return kCrlThis; },
       Status::Unknown,
       ocsp_final(1)},
      {"no material",
       kGood,
       {},
       {},
       [] { return kCrlThis; },
       Status::NotChecked,
       "revocation::check_leaf: ocsp=NotChecked crl=NotChecked -> combining"},
      {"a chain of one certificate",
       {"rev-good"},
       {"rev-ca"},
       {"ocsp-direct-good"},
       ocsp_now,
       Status::Unknown,
       "check_leaf_ocsp: path[1] (issuer) missing — chain.path had 1 entry -> Unknown"},
      {"no leaf",
       {},
       {"rev-ca"},
       {"ocsp-direct-good"},
       ocsp_now,
       Status::NotChecked,
       "check_leaf_ocsp: path[0] (leaf) missing/unparseable -> NotChecked"},
  };
  return cases;
}

void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // Names the case in each failure. The checks are EXPECTs, so one failing case does not hide
    // those after it.
    SCOPED_TRACE(c.what);
    // A new capture for each case, opened before the call, so that a message from an earlier case
    // cannot satisfy this one.
    testing::CapturedLog log;
    std::vector<Bytes> path;
    for (const auto& name : c.path) path.push_back(cert(name));
    const Status status = check_leaf(path, all(c.crls, ".crl"), all(c.ocsps, ".der"), c.poe());
    // Comparing the names rather than the enumerators makes a failure print readable statuses.
    EXPECT_EQ(status_name(status), status_name(c.expected));
    if (c.line.empty()) continue;
    const auto lines = log.lines();
    // A part of one message is enough, wherever it stands in the log. The order of the lines and
    // the presence of others are left to the two tests at the end.
    EXPECT_TRUE(std::ranges::any_of(
        lines, [&](const auto& l) { return l.message.find(c.line) != std::string::npos; }))
        << "missing log line: " << c.line;
  }
}

TEST(CheckLeaf, JudgesOcspAnswers) { run_cases(ocsp_cases()); }
TEST(CheckLeaf, JudgesCompleteCrlsOfTheLeafsIssuer) { run_cases(crl_cases()); }
TEST(CheckLeaf, RevocationWinsOverGoodAndGoodOverUnknown) { run_cases(combined_cases()); }

std::vector<std::string> messages_of(const testing::CapturedLog& log) {
  std::vector<std::string> out;
  for (const auto& line : log.lines()) {
    // Checked here for every line, so both log tests cover the target without listing it. It is an
    // EXPECT because an ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(line.target, "verify::revocation");
    out.push_back(line.message);
  }
  return out;
}

TEST(CheckLeaf, LogsEachStepOfAGoodDirectAnswer) {
  testing::CapturedLog log;
  const std::int64_t t = ocsp_now();
  // The status is asserted first: with another outcome the log would differ throughout and the
  // comparison below would say little.
  ASSERT_EQ(
      check_leaf({cert("rev-good"), cert("rev-ca")}, {}, {material("ocsp-direct-good", ".der")}, t),
      Status::Good);
  const Bytes leaf = cert("rev-good");
  // Read from the certificate so that the expected text follows the fixture when it is made anew.
  const std::string serial = hex::encode(asn1::parse_certificate(leaf)->serial_content);
  // The whole list is compared, so an added, missing or moved line fails. The answer embeds one
  // certificate, yet no delegate line follows, because the issuer's own signature is tried first
  // and settles it. The CRL half still logs its NotChecked although the OCSP half already found
  // Good.
  const std::vector<std::string> expected = {
      "check_leaf_ocsp: "
      "1 response(s) to check, leaf_serial=" +
          serial + ", issuer=Some(\"Kalvex Test Revocation CA\")",
      "ocsp_authenticated: response.signatureAlgorithm oid=1.2.840.113549.1.1.11 "
      "issuer=Some(\"Kalvex Test Revocation CA\") embedded_delegate_certs=1",
      "ocsp_authenticated: signed directly by the issuer — ok",
      "check_leaf_ocsp: response[0] authenticated ok, 1 SingleResponse(s)",
      fmt::format("check_leaf_ocsp: response[0].responses[0] Good, covers POE (thisUpdate={} <= "
                  "poe={}+30, not_superseded)",
                  t, t),
      "check_leaf_crl: no CRL material -> NotChecked",
      "revocation::check_leaf: ocsp=Good crl=NotChecked -> combining",
  };
  EXPECT_EQ(messages_of(log), expected);
}

TEST(CheckLeaf, LogsEachStepOfAGoodCrl) {
  testing::CapturedLog log;
  ASSERT_EQ(
      check_leaf({cert("rev-good"), cert("rev-ca")}, {material("rev-ca", ".crl")}, {}, kCrlThis),
      Status::Good);
  // The mirror of the list above: the OCSP half runs first and reports that it had nothing. The
  // POE equals thisUpdate here, so the same number appears twice in the coverage line.
  const std::vector<std::string> expected = {
      "check_leaf_ocsp: no OCSP material -> NotChecked",
      "check_leaf_crl: 1 CRL(s) to check, leaf_issuer=Some(\"Kalvex Test Revocation CA\")",
      "check_leaf_crl: crl[0] issuer matched + signature authenticated ok",
      fmt::format("check_leaf_crl: crl[0] covers POE (thisUpdate={} <= poe={}+30), leaf not listed "
                  "as revoked -> Good",
                  kCrlThis, kCrlThis),
      "revocation::check_leaf: ocsp=NotChecked crl=Good -> combining",
  };
  EXPECT_EQ(messages_of(log), expected);
}

}  // namespace
}  // namespace kalvex::verify::revocation
