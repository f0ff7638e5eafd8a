/*
 * Runs evaluate_signature on CMS signatures and timestamp tokens made with a test PKI, and
 * compares the reports with tables of expected verdicts, sub-indications, levels and notes. The
 * fixture signs one content once per suite. The tests then vary that signature by attaching
 * tokens, flipping bytes, or swapping the content, anchors, coverage or validation time.
 * instance_of wraps the bytes as the evaluator takes them. The revocation test builds a PKI of its
 * own, since it revokes a certificate. Small tests at the end pin serial masking, class detection
 * and note joining.
 */
#include "core/verify/evaluation/evaluate_signature.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/time.hpp"
#include "core/verify/cms/signed_data.hpp"
#include "core/verify/evaluation/certificate_facts.hpp"
#include "core/verify/roots/builtin.hpp"
#include "platform/asn1/oids.hpp"
#include "tests/support/cms_sign.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/pki.hpp"
#include "tests/support/self_signed.hpp"
#include "tests/support/timestamp_tokens.hpp"

namespace kalvex::verify {
namespace {

namespace fs = std::filesystem;
using pdf::Coverage;
using testing::timestamp_attribute;
using testing::TokenOptions;
using testing::with_unsigned_attrs;

// Opens the expected note of rows whose signature verifies up to an anchor with no revocation
// material given. Other findings are joined behind it, so the order of the parts matters.
constexpr std::string_view kNotChecked =
    "Çevrimdışı doğrulandı; iptal durumu (OCSP/CRL) kontrol edilmedi";
// Comes last in a joined note. It is expected beside a failing verdict too, and for a document
// timestamp whose content digest does not match.
constexpr std::string_view kChanged =
    "İmzadan sonra belgeye imzanın kapsamadığı değişiklikler eklenmiş";
// Expected whether the signature itself is sound or the document was changed. Only in the first
// case does the broken token decide the verdict.
constexpr std::string_view kBrokenTimestamp =
    "Zaman damgası bozuk/sahte — reddedildi; imzalama zamanı doğrulanamıyor";
// Adjacent literals join into one string, and notes are compared whole, so the blank at the end of
// each piece counts.
constexpr std::string_view kOwnSeal =
    "Güven, Kalvex'in kurumsal mühür kökünden (özel PKI) gelir; BTK ESHS veya AB güven listesi "
    "kaynaklı değildir";
// Inside the validity of the test PKI, which is made afresh for each run.
const std::int64_t kNow = time::unix_seconds(time::system_now()) + 3600;

// Builds expected notes with the same "; " that append_note puts between parts; the two must stay
// equal.
std::string joined(std::string_view a, std::string_view b) {
  return std::string(a) + "; " + std::string(b);
}

// A signature over the content, as the byte scan would hand it over: the
// content in two pieces.
pdf::SignatureInstance instance_of(const Bytes& cms, ByteView content,
                                   Coverage coverage = Coverage::CoversEof, bool doc_ts = false) {
  // The CMS is copied into shared ownership, but the two content pieces are views, so the caller's
  // content must outlive the instance. The 31-byte suite content splits into 15 and 16 bytes,
  // which makes the digest run across a piece boundary.
  pdf::SignatureInstance instance;
  instance.cms_der = std::make_shared<const Bytes>(cms);
  const std::size_t half = content.size() / 2;
  instance.signed_content = {content.first(half), content.subspan(half)};
  instance.is_doc_timestamp = doc_ts;
  instance.coverage = coverage;
  return instance;
}

// The signed fixtures are static and shared by the tests of the suite, because making them runs
// signing tools. Tests must treat them as read-only and change copies instead.
class Evaluation : public ::testing::Test {
 protected:
  // The order matters: signing needs the directory and the content, and the signature value is
  // read from the finished CMS. A failed ASSERT returns from this function only, leaving the later
  // pointers null.
  static void SetUpTestSuite() {
    dir_ = new fs::path(testing::temp_dir("verify-eval"));
    content_ = new Bytes(to_bytes("the signed bytes of a document\n"));
    // Differs from the signed content in the case of one letter and has the same length, so only
    // the digest can tell the two apart.
    other_ = new Bytes(to_bytes("the signed bytes of a documenT\n"));
    cms_ = new Bytes(testing::openssl_cms_sign(pki(), *dir_, "signer", *content_));
    const auto parsed = cms::parse_signed_data(*cms_);
    ASSERT_TRUE(parsed) << parsed.error();
    const ByteView signature = parsed->signer_infos.at(0).signature;
    // Copied out because the view points into data that belongs to the parse, which ends with this
    // function. The copy is what signature timestamps are made over.
    signature_ = new Bytes(signature.begin(), signature.end());
    // The call returns the name of the reissued signer, which the next line signs with. Its
    // certificate lasts one day, so a validation time two days ahead falls outside it.
    const std::string one_day = testing::reissued_signer(pki(), *dir_, "short", 1, "0x4242");
    short_lived_ = new Bytes(testing::openssl_cms_sign(pki(), *dir_, one_day, *content_));
  }

  static void TearDownTestSuite() {
    // Deleting a null pointer does nothing, so this also works after a setup that stopped halfway.
    for (Bytes* b : {content_, other_, cms_, signature_, short_lived_}) delete b;
    delete dir_;
  }
  // A fatal failure in SetUp keeps the test body from running, so an empty CMS gives one message
  // instead of a table of mismatches.
  void SetUp() override { ASSERT_FALSE(cms_->empty()) << "the suite's fixtures are missing"; }

  static const fs::path& pki() { return testing::pki_fixtures(); }
  static Bytes root() { return testing::read_file(pki() / "root.der"); }
  // Trusts the test root for signers and signature timestamps.
  static Trust test_trust() { return {{root()}, {root()}, {}}; }
  // What `data` is decides the token's role: the signature value for a signature timestamp, the
  // document content for a document timestamp.
  static Bytes token(ByteView data, const TokenOptions& options = {}) {
    return testing::timestamp_token(pki(), *dir_, data, options);
  }
  // Unsigned attributes lie outside what the signer signed, so adding the token leaves the
  // signature itself valid.
  static Bytes stamped(const Bytes& cms, const Bytes& token) {
    return with_unsigned_attrs(cms, {timestamp_attribute({token})});
  }

  static inline fs::path* dir_ = nullptr;
  static inline Bytes* content_ = nullptr;
  static inline Bytes* other_ = nullptr;
  static inline Bytes* cms_ = nullptr;
  static inline Bytes* signature_ = nullptr;
  static inline Bytes* short_lived_ = nullptr;  // signed under a one-day certificate
};

// The revision defaults to None, so only rows whose coverage reports a later revision need to name
// it.
struct Expected {
  Verdict verdict;
  SubIndication sub_indication;
  SignatureLevel level;
  std::optional<std::string> note;
  PostSignRevision post_sign_revision = PostSignRevision::None;
};

// The indication, the trusted flag and the modified flag are derived from the expected verdict and
// revision instead of being listed in each row. This also pins the rule that only Gecerli counts
// as trusted.
void expect_report(const SignatureReport& r, const Expected& e, const std::string& name) {
  EXPECT_EQ(r.verdict, e.verdict) << name;
  EXPECT_EQ(r.indication, indication_of(e.verdict)) << name;
  EXPECT_EQ(r.sub_indication, e.sub_indication) << name;
  EXPECT_EQ(r.level, e.level) << name;
  EXPECT_EQ(r.note, e.note) << name;
  EXPECT_EQ(r.trusted, e.verdict == Verdict::Gecerli) << name;
  EXPECT_EQ(r.post_sign_revision, e.post_sign_revision) << name;
  // An added validation-data revision is reported but must not count as a modification; only
  // UnmanagedChange sets the flag.
  EXPECT_EQ(r.modified_after_signing, e.post_sign_revision == PostSignRevision::UnmanagedChange)
      << name;
}

// The first row is the sound case, and the others depart from it in the CMS, content, anchors,
// time, coverage or long-term facts. When adding a row, change as little as possible so that a
// mismatch points at one cause.
TEST_F(Evaluation, ApprovalVerdictsNotesAndLevels) {
  const Bytes good_token = token(*signature_);
  Bytes broken_token = good_token;
  // Changes the end of the token without changing its length, so it still parses and fails as a
  // signature. The document timestamp table expects SigCryptoFailure for the same flip.
  broken_token.back() ^= 0x01;
  // A sound token, but its imprint is of other bytes. It is ignored with a note and leaves the
  // verdict and level as they would be without it, unlike a broken token.
  const Bytes not_binding = token(as_bytes("another signature"));
  const Bytes unverifiable = token(*signature_, {.ess_cert_id_alg = ""});
  // The change is in the signature value and the content digest still matches, so the expected
  // result is SigCryptoFailure and not HashFailure.
  const Bytes flipped_signature = testing::with_flipped_byte(*cms_, *signature_);
  // With -nocerts openssl leaves the signer's certificate out, so there is no key to check the
  // signature with.
  const Bytes no_certs = testing::openssl_cms_sign(pki(), *dir_, "signer", *content_, {"-nocerts"});
  Trust own_seal = test_trust();
  // The same root is also an ordinary signer anchor here, so the own-seal list adds a note and
  // leaves the verdict at Gecerli.
  own_seal.own_seals = {root()};
  // Signers are still anchored at the test root, but the timestamp anchors are the built-in ones,
  // which do not hold the test root. The token then verifies without its authority being trusted.
  const Trust builtin_tsa{{root()}, roots::all_trusted_root_ders(), {}};
  // The first flag stands for validation data, the second for an archive timestamp over it. With a
  // good signature timestamp they lift B-T to B-LT and B-LTA; without one the level stays B-B.
  const LongTermFacts ltv{true, false}, lta{true, true};

  // The content is a pointer because the rows share the suite's buffers. The time is set per row,
  // so expiry can be tested without waiting.
  struct Case {
    std::string name;
    Bytes cms;
    const Bytes* content;
    Trust trust;
    std::int64_t at;
    Coverage coverage;
    LongTermFacts long_term;
    Expected expected;
  };
  // Failing verdicts win over later findings. A broken token turns a sound signature into
  // Dogrulanamadi with NoPoe, but beside a changed document the result stays Gecersiz with
  // HashFailure and only the note grows. Likewise UnmanagedChange lowers Gecerli to Dogrulanamadi
  // without a sub-indication and leaves Gecersiz alone. The expiry row validates 2 * 86400 =
  // 172800 seconds ahead, past its one-day certificate.
  const Case cases[] = {
      {"sound, chain to the root, no revocation material",
       *cms_,
       content_,
       test_trust(),
       kNow,
       Coverage::CoversEof,
       {},
       {Verdict::Gecerli, SubIndication::None, SignatureLevel::BB, std::string(kNotChecked)}},
      {"no anchor reached",
       *cms_,
       content_,
       {},
       kNow,
       Coverage::CoversEof,
       {},
       {Verdict::Dogrulanamadi, SubIndication::NoCertificateChainFound, SignatureLevel::BB,
        "İmzalayanın kök sertifikası güvenilen listede yok"}},
      {"leaf expired at the validation time",
       *short_lived_,
       content_,
       test_trust(),
       time::unix_seconds(time::system_now()) + 2 * 86400,
       Coverage::CoversEof,
       {},
       {Verdict::Dogrulanamadi, SubIndication::OutOfBoundsNoPoe, SignatureLevel::BB,
        "Sertifika, imza anında geçerlilik penceresi dışında"}},
      {"content changed",
       *cms_,
       other_,
       test_trust(),
       kNow,
       Coverage::CoversEof,
       {},
       {Verdict::Gecersiz, SubIndication::HashFailure, SignatureLevel::BB,
        "Belge imzadan sonra değiştirilmiş (özet uyuşmuyor)"}},
      {"signature value changed",
       flipped_signature,
       content_,
       test_trust(),
       kNow,
       Coverage::CoversEof,
       {},
       {Verdict::Gecersiz, SubIndication::SigCryptoFailure, SignatureLevel::BB,
        "İmza kriptografik olarak doğrulanamadı"}},
      {"signer certificate not in the CMS",
       no_certs,
       content_,
       test_trust(),
       kNow,
       Coverage::CoversEof,
       {},
       {Verdict::Gecersiz, SubIndication::FormatFailure, SignatureLevel::BB,
        "İmza yapısı okunamadı"}},
      {"not a CMS",
       to_bytes("junk"),
       content_,
       test_trust(),
       kNow,
       Coverage::CoversEof,
       {},
       {Verdict::Gecersiz, SubIndication::FormatFailure, SignatureLevel::BB,
        "İmza yapısı okunamadı"}},
      {"chain ends at an own-seal root",
       *cms_,
       content_,
       own_seal,
       kNow,
       Coverage::CoversEof,
       {},
       {Verdict::Gecerli, SubIndication::None, SignatureLevel::BB, joined(kNotChecked, kOwnSeal)}},
      {"trusted timestamp",
       stamped(*cms_, good_token),
       content_,
       test_trust(),
       kNow,
       Coverage::CoversEof,
       {},
       {Verdict::Gecerli, SubIndication::None, SignatureLevel::BT, std::string(kNotChecked)}},
      {"timestamp authority not among the timestamp anchors",
       stamped(*cms_, good_token),
       content_,
       builtin_tsa,
       kNow,
       Coverage::CoversEof,
       {},
       {Verdict::Gecerli, SubIndication::None, SignatureLevel::BT,
        joined(kNotChecked,
               "Zaman damgası geçerli ancak zaman damgası makamı güvenilen listede değil")}},
      {"broken timestamp",
       stamped(*cms_, broken_token),
       content_,
       test_trust(),
       kNow,
       Coverage::CoversEof,
       {},
       {Verdict::Dogrulanamadi, SubIndication::NoPoe, SignatureLevel::BB,
        joined(kNotChecked, kBrokenTimestamp)}},
      {"broken timestamp on a changed document",
       stamped(*cms_, broken_token),
       other_,
       test_trust(),
       kNow,
       Coverage::CoversEof,
       {},
       {Verdict::Gecersiz, SubIndication::HashFailure, SignatureLevel::BB,
        joined("Belge imzadan sonra değiştirilmiş (özet uyuşmuyor)", kBrokenTimestamp)}},
      {"timestamp of another signature",
       stamped(*cms_, not_binding),
       content_,
       test_trust(),
       kNow,
       Coverage::CoversEof,
       {},
       {Verdict::Gecerli, SubIndication::None, SignatureLevel::BB,
        joined(kNotChecked, "Belgedeki zaman damgası bu imzaya ait değil (yok sayıldı)")}},
      {"timestamp with a SHA-1 ESSCertID",
       stamped(*cms_, unverifiable),
       content_,
       test_trust(),
       kNow,
       Coverage::CoversEof,
       {},
       {Verdict::Gecerli, SubIndication::None, SignatureLevel::BB,
        joined(kNotChecked, "Zaman damgası bütünlüğü doğrulanamadı")}},
      {"validation data after a timestamped signature",
       stamped(*cms_, good_token),
       content_,
       test_trust(),
       kNow,
       Coverage::LtvRevision,
       ltv,
       {Verdict::Gecerli, SubIndication::None, SignatureLevel::BLT, std::string(kNotChecked),
        PostSignRevision::LtvRevision}},
      {"and an archive timestamp over it",
       stamped(*cms_, good_token),
       content_,
       test_trust(),
       kNow,
       Coverage::Superseded,
       lta,
       {Verdict::Gecerli, SubIndication::None, SignatureLevel::BLTA, std::string(kNotChecked)}},
      {"validation data without a timestamp stays B-B",
       *cms_,
       content_,
       test_trust(),
       kNow,
       Coverage::LtvRevision,
       lta,
       {Verdict::Gecerli, SubIndication::None, SignatureLevel::BB, std::string(kNotChecked),
        PostSignRevision::LtvRevision}},
      {"changed after signing never passes",
       *cms_,
       content_,
       test_trust(),
       kNow,
       Coverage::UnmanagedChange,
       {},
       {Verdict::Dogrulanamadi, SubIndication::None, SignatureLevel::BB,
        joined(kNotChecked, kChanged), PostSignRevision::UnmanagedChange}},
      {"a changed document keeps a failing verdict",
       *cms_,
       other_,
       test_trust(),
       kNow,
       Coverage::UnmanagedChange,
       {},
       {Verdict::Gecersiz, SubIndication::HashFailure, SignatureLevel::BB,
        joined("Belge imzadan sonra değiştirilmiş (özet uyuşmuyor)", kChanged),
        PostSignRevision::UnmanagedChange}},
  };
  for (const Case& c : cases) {
    // The empty braces after the trust are the store's material. With no CRL or OCSP response in
    // it, the status checked below has to be NotChecked in all rows.
    const SignatureReport r = evaluate_signature(instance_of(c.cms, *c.content, c.coverage),
                                                 c.trust, {}, c.at, c.long_term, std::nullopt);
    expect_report(r, c.expected, c.name);
    EXPECT_EQ(r.kind, SignatureKind::Approval) << c.name;
    // Holds even for the row whose CMS is junk: failing to read the structure counts as an
    // integrity result.
    EXPECT_TRUE(r.integrity_evaluated) << c.name;
    EXPECT_EQ(r.revocation_status, RevocationStatus::NotChecked) << c.name;
  }
}

// Covers the report fields that the verdict table leaves out: names, class, masked serial and the
// facts kept from the timestamp.
TEST_F(Evaluation, ApprovalNamesTheSignerAndKeepsTheTimestampFacts) {
  const Bytes good_token = token(*signature_);
  const SignatureReport r = evaluate_signature(instance_of(stamped(*cms_, good_token), *content_),
                                               test_trust(), {}, kNow, {}, std::nullopt);
  EXPECT_EQ(r.signer_cn, "Test Signer");
  EXPECT_EQ(r.issuer_cn, "Kalvex Test Intermediate CA");
  EXPECT_EQ(r.signature_class, SignatureClass::Ses);
  const auto signer = cms::Certificate::parse(testing::read_file(pki() / "signer.der"));
  ASSERT_TRUE(signer);
  // The expected serial is computed from the certificate file, because the PKI is made anew for
  // each run and a literal would not stay right.
  EXPECT_EQ(r.serial_masked, masked_serial(signer->fields().serial_content));
  ASSERT_TRUE(r.timestamp);
  EXPECT_EQ(r.timestamp->status, TimestampStatus::Trusted);
  // Only the presence of the time is checked, since the token is stamped during the run.
  EXPECT_TRUE(r.timestamp->poe_unix);
  EXPECT_EQ(r.timestamp->policy_oid, "1.3.6.1.4.1.55555.1.1");
}

// The CMS without certificates is the one that the approval table expects to be Gecersiz with
// FormatFailure. Passing a CAdES context is what turns the same bytes into Dogrulanamadi here.
TEST_F(Evaluation, AMissingSignerCertificateIsUnsupportedForCadesAndMalformedForPdf) {
  const Bytes no_certs = testing::openssl_cms_sign(pki(), *dir_, "signer", *content_, {"-nocerts"});
  const CadesContext cades{0, std::string(asn1::oids::kData), false};
  const SignatureReport in_cades =
      evaluate_signature(instance_of(no_certs, *content_), test_trust(), {}, kNow, {}, cades);
  expect_report(
      in_cades,
      {Verdict::Dogrulanamadi, SubIndication::CryptoConstraintsFailureNoPoe, SignatureLevel::BB,
       "İmza, çevrimdışı araçta desteklenmeyen bir algoritma kullanıyor; doğrulanamadı "
       "(gelişmiş doğrulama gerekir)"},
      "CAdES");
  EXPECT_EQ(in_cades.signer_cn, std::nullopt);
  // Without a certificate the name is absent, while the serial is an empty string; callers have to
  // test the two differently.
  EXPECT_EQ(in_cades.serial_masked, "");
}

TEST_F(Evaluation, DocumentTimestampVerdictsByStatus) {
  Bytes padded = token(*content_);
  // Copied before the padding is added, so that the flip on the next line hits the token's last
  // byte. After the resize it would only change a padding zero.
  Bytes broken = padded;
  broken.back() ^= 0x01;
  // The evaluation has to stop at the end of the token's DER and ignore the 2000 zeros; the rows
  // using this buffer expect an intact token.
  padded.resize(padded.size() + 2000, 0);  // the zero padding of a /Contents value
  const Bytes over_other = token(*other_);
  const Bytes sha1_ess = token(*content_, {.ess_cert_id_alg = ""});
  const Bytes sha1_imprint = token(*content_, {.imprint_digest = "sha1"});
  const Bytes no_certificate = token(*content_, {.with_signer_certificate = false});
  const Trust trusted = test_trust();
  // The reverse of the approval table's anchors: the test root is only in the timestamp list. The
  // row expects NoCertificateChainFound, which shows that a document timestamp is judged by the
  // first list.
  const Trust builtin{roots::all_trusted_root_ders(), {root()}, {}};
  // Three causes share this text: the ESSCertID, the imprint digest and a missing certificate.
  // Each means the token could not be checked, which is Dogrulanamadi and not Gecersiz.
  constexpr std::string_view kUnverifiable =
      "Belge zaman damgası çevrimdışı araçta doğrulanamadı (gelişmiş doğrulama gerekir)";
  struct Case {
    std::string name;
    const Bytes* token;
    Trust trust;
    Coverage coverage;
    Expected expected;
    // False only where the token carries no authority certificate to read the names from.
    bool has_names;
  };
  // The level follows the token's integrity, not its trust: an intact token gives B-LTA even when
  // its authority is not anchored. A token that fails or cannot be checked gives B-B.
  const Case cases[] = {
      {"trusted authority",
       &padded,
       trusted,
       Coverage::CoversEof,
       {Verdict::Gecerli, SubIndication::None, SignatureLevel::BLTA,
        "Belge zaman damgası geçerli (güvenilen zaman damgası makamı)"},
       true},
      {"authority judged by the evaluation's anchors, not the timestamp anchors",
       &padded,
       builtin,
       Coverage::CoversEof,
       {Verdict::Dogrulanamadi, SubIndication::NoCertificateChainFound, SignatureLevel::BLTA,
        "Belge zaman damgasının bütünlüğü geçerli; zaman damgası makamı güvenilen listede "
        "değil"},
       true},
      {"content changed after the timestamp",
       &over_other,
       trusted,
       Coverage::CoversEof,
       {Verdict::Gecersiz, SubIndication::HashFailure, SignatureLevel::BB,
        joined("Belge, zaman damgasından sonra değiştirilmiş", kChanged), PostSignRevision::None},
       true},
      {"token signature altered",
       &broken,
       trusted,
       Coverage::CoversEof,
       {Verdict::Gecersiz, SubIndication::SigCryptoFailure, SignatureLevel::BB,
        "Belge zaman damgası kriptografik olarak doğrulanamadı"},
       true},
      {"SHA-1 ESSCertID",
       &sha1_ess,
       trusted,
       Coverage::CoversEof,
       {Verdict::Dogrulanamadi, SubIndication::CryptoConstraintsFailureNoPoe, SignatureLevel::BB,
        std::string(kUnverifiable)},
       true},
      {"SHA-1 imprint",
       &sha1_imprint,
       trusted,
       Coverage::CoversEof,
       {Verdict::Dogrulanamadi, SubIndication::CryptoConstraintsFailureNoPoe, SignatureLevel::BB,
        std::string(kUnverifiable)},
       true},
      {"no authority certificate in the token",
       &no_certificate,
       trusted,
       Coverage::CoversEof,
       {Verdict::Dogrulanamadi, SubIndication::CryptoConstraintsFailureNoPoe, SignatureLevel::BB,
        std::string(kUnverifiable)},
       false},
      {"changed after the document timestamp",
       &padded,
       trusted,
       Coverage::UnmanagedChange,
       {Verdict::Dogrulanamadi, SubIndication::None, SignatureLevel::BLTA,
        joined("Belge zaman damgası geçerli (güvenilen zaman damgası makamı)", kChanged),
        PostSignRevision::UnmanagedChange},
       true},
  };
  for (const Case& c : cases) {
    // The token takes the place of the CMS, and the last argument marks the instance as a document
    // timestamp, which selects this path.
    const SignatureReport r = evaluate_signature(instance_of(*c.token, *content_, c.coverage, true),
                                                 c.trust, {}, kNow, {}, std::nullopt);
    EXPECT_EQ(r.kind, SignatureKind::DocTimeStamp) << c.name;
    EXPECT_EQ(r.verdict, c.expected.verdict) << c.name;
    EXPECT_EQ(r.indication, indication_of(c.expected.verdict)) << c.name;
    EXPECT_EQ(r.sub_indication, c.expected.sub_indication) << c.name;
    EXPECT_EQ(r.level, c.expected.level) << c.name;
    EXPECT_EQ(r.note, c.expected.note) << c.name;
    EXPECT_EQ(r.trusted, c.expected.verdict == Verdict::Gecerli) << c.name;
    EXPECT_EQ(r.signer_cn,
              c.has_names ? std::optional<std::string>("Kalvex Test TSA") : std::nullopt)
        << c.name;
    EXPECT_EQ(r.issuer_cn.has_value(), c.has_names) << c.name;
    // The serial stays empty even when the authority's names are known.
    EXPECT_EQ(r.serial_masked, "") << c.name;
    // The token is itself the signature here, so there is no separate signature timestamp to
    // report.
    EXPECT_FALSE(r.timestamp) << c.name;
    EXPECT_TRUE(r.integrity_evaluated) << c.name;
  }
}

// The store's CRL of the signer's issuer decides; the time of revocation is
// weighed against the signature timestamp's time when that is trusted.
TEST_F(Evaluation, RevocationRowsFromTheStoresCrl) {
  // Revoking writes to the CA's database, so the test uses a PKI of its own and leaves the shared
  // fixtures as they are.
  const fs::path own = *dir_ / "own-pki";
  ASSERT_TRUE(testing::make_pki(own));
  const Trust trust{
      {testing::read_file(own / "root.der")}, {testing::read_file(own / "root.der")}, {}};
  // Signs with the named certificate and, on request, stamps the fresh signature value at once.
  // The token's time is therefore the moment of the call, which the revocation rows depend on.
  const auto signed_by = [&](const std::string& signer, bool stamped_now) {
    Bytes cms = testing::openssl_cms_sign(own, *dir_, signer, *content_);
    if (!stamped_now) return cms;
    const auto parsed = cms::parse_signed_data(cms);
    const ByteView signature = parsed->signer_infos.at(0).signature;
    return with_unsigned_attrs(
        cms, {timestamp_attribute({testing::timestamp_token(own, *dir_, signature)})});
  };
  // Issues a CRL from the current state of the CA's database, so a revocation shows only if it was
  // made before the call. openssl writes the CRL as PEM, and the second command turns it into the
  // DER that the store holds.
  const auto crl_now = [&] {
    const auto made = testing::run_tool(
        "openssl", {"ca", "-config", (own / "intermediate-db" / "ca.cnf").string(), "-gencrl",
                    "-out", (*dir_ / "now-crl.pem").string()});
    // EXPECT is used because the lambda returns a value, and a fatal ASSERT needs a function
    // returning void.
    EXPECT_EQ(made.code, 0) << made.err;
    const auto der =
        testing::run_tool("openssl", {"crl", "-in", (*dir_ / "now-crl.pem").string(), "-outform",
                                      "DER", "-out", (*dir_ / "now.crl").string()});
    EXPECT_EQ(der.code, 0) << der.err;
    return testing::read_file(*dir_ / "now.crl");
  };
  // This CRL dates from the making of the PKI. It lists signer-revoked but not signer, which is
  // revoked only further down.
  const dss::DssMaterial made_with_pki{{}, {testing::read_file(own / "intermediate.crl")}, {}};

  // Shares its certificate with later_revoked. It still counts as Good because its row is checked
  // against the earlier CRL.
  const Bytes good = signed_by("signer", false);
  const Bytes revoked_stamped = signed_by("signer-revoked", true);
  const Bytes revoked_unstamped = signed_by("signer-revoked", false);
  // Stamped now, revoked a second later.
  const Bytes later_revoked = signed_by("signer", true);
  // Revocation times in a CRL have a resolution of one second. Waiting 1100 ms puts the revocation
  // in a later second than the token; without the wait both could carry the same time.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  const auto revoke =
      testing::run_tool("openssl", {"ca", "-config", (own / "intermediate-db" / "ca.cnf").string(),
                                    "-revoke", (own / "signer.pem").string()});
  ASSERT_EQ(revoke.code, 0) << revoke.err;
  // Has to come after the revoke command, or the new CRL would not list the signer.
  const dss::DssMaterial after_revocation{{}, {crl_now()}, {}};

  // Taken after the new CRL was issued, so that the CRL does not lie in the future at the
  // validation time.
  const std::int64_t now = time::unix_seconds(time::system_now());
  struct Case {
    std::string name;
    const Bytes* cms;
    const dss::DssMaterial* dss;
    Verdict verdict;
    SubIndication sub_indication;
    RevocationStatus status;
    std::string note;
  };
  // Both rows with signer-revoked report RevokedBeforePoe, and the trusted timestamp makes the
  // difference. With it the revocation provably came first and the verdict is Gecersiz; without it
  // the order is unknown and the verdict is Dogrulanamadi.
  const Case cases[] = {
      {"not listed", &good, &made_with_pki, Verdict::Gecerli, SubIndication::None,
       RevocationStatus::Good,
       "Çevrimdışı doğrulandı; iptal durumu gömülü CRL ile doğrulandı (geçerli)"},
      {"revoked before a trusted timestamp", &revoked_stamped, &made_with_pki, Verdict::Gecersiz,
       SubIndication::Revoked, RevocationStatus::RevokedBeforePoe,
       "Sertifika, imza anında iptal edilmişti"},
      {"revoked, no proof of the signing time", &revoked_unstamped, &made_with_pki,
       Verdict::Dogrulanamadi, SubIndication::Revoked, RevocationStatus::RevokedBeforePoe,
       "Sertifika iptal edilmiş; imza zamanı güvenilir zaman damgasıyla kanıtlanamadığından "
       "iptalin imzadan önce olup olmadığı belirlenemedi"},
      {"revoked after the trusted timestamp", &later_revoked, &after_revocation, Verdict::Gecerli,
       SubIndication::None, RevocationStatus::RevokedAfterPoe,
       "Sertifika imzadan sonra iptal edildi; imza anında geçerliydi"},
  };
  for (const Case& c : cases) {
    const SignatureReport r =
        evaluate_signature(instance_of(*c.cms, *content_), trust, *c.dss, now, {}, std::nullopt);
    EXPECT_EQ(r.verdict, c.verdict) << c.name;
    EXPECT_EQ(r.sub_indication, c.sub_indication) << c.name;
    EXPECT_EQ(r.revocation_status, c.status) << c.name;
    EXPECT_EQ(r.note, c.note) << c.name;
    EXPECT_EQ(r.trusted, c.verdict == Verdict::Gecerli) << c.name;
  }
}

// Works on hex digits, two per byte, in lower case and with leading zeros kept. Four digits or
// fewer are masked completely, since showing the first and last two would reveal them all. Three
// bytes give six digits, so AB CD EF becomes "ab", two stars and "ef".
TEST(MaskedSerial, KeepsTheFirstAndLastTwoDigits) {
  const struct {
    Bytes serial;
    std::string_view masked;
  } cases[] = {
      {{0x0A, 0x1B}, "****"},
      {{0x00, 0xC3, 0x5E, 0x9A}, "00****9a"},
      {{0x01}, "**"},
      {{0xAB, 0xCD, 0xEF}, "ab**ef"},
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(masked_serial(c.serial), c.masked);
}

TEST(SignatureClassOf, QcStatementsMakeAQualifiedCandidate) {
  const fs::path dir = testing::temp_dir("verify-class");
  // The OID is that of the qcStatements extension, and 30 00 is an empty SEQUENCE. The presence of
  // the extension is enough for the class; no statement has to be in it.
  const auto qualified = cms::Certificate::parse(testing::read_file(
      testing::self_signed_der(dir, "qc", "/CN=qc", 30, {"1.3.6.1.5.5.7.1.3=DER:30:00"})));
  const auto plain =
      cms::Certificate::parse(testing::read_file(testing::self_signed_der(dir, "plain", "/CN=p")));
  ASSERT_TRUE(qualified && plain);
  EXPECT_EQ(detect_class(*qualified), SignatureClass::QualifiedCandidate);
  EXPECT_EQ(detect_class(*plain), SignatureClass::Ses);
}

// An absent note and an empty one are treated alike, so a joined note does not begin with a
// separator.
TEST(AppendNote, JoinsWithASemicolon) {
  EXPECT_EQ(append_note(std::nullopt, "b"), "b");
  EXPECT_EQ(append_note(std::string(), "b"), "b");
  EXPECT_EQ(append_note(std::string("a"), "b"), "a; b");
}

}  // namespace
}  // namespace kalvex::verify
