/*
 * Judges a document timestamp, whose token is the instance's CMS. Three findings are gathered
 * first: the token's integrity, whether its imprint matches the signed content, and whether its
 * authority chains to a trusted anchor. status_of reduces them to one status, and verdict, note,
 * level and the modified flag all follow from that status.
 */
#include "core/verify/evaluation/doc_timestamp.hpp"

#include "base/time.hpp"
#include "core/verify/chain/name_cn.hpp"
#include "core/verify/timestamp/authority.hpp"
#include "core/verify/timestamp/gentime.hpp"
#include "core/verify/timestamp/imprint.hpp"
#include "core/verify/timestamp/integrity.hpp"
#include "core/verify/timestamp/tst_info.hpp"

namespace kalvex::verify {
namespace {

using timestamp::TokenIntegrity;

TimestampStatus status_of(const timestamp::TokenCheck& check,
                          const timestamp::ImprintBinding& imprint, bool authority_trusted) {
  // The order sets which problem is reported. A broken token is Broken even if its imprint does
  // not match, and an imprint mismatch is reported ahead of an untrusted authority.
  if (check.integrity == TokenIntegrity::Broken) return TimestampStatus::Broken;
  // With an unsupported imprint algorithm, binds cannot be taken as evidence of a change, so this
  // test precedes it.
  if (check.integrity == TokenIntegrity::Unverifiable || !imprint.algorithm_supported) {
    return TimestampStatus::Unverifiable;
  }
  if (!imprint.binds) return TimestampStatus::NotBinding;
  return authority_trusted ? TimestampStatus::Trusted
                           : TimestampStatus::IntegrityValidUntrustedAuthority;
}

struct Outcome {
  Verdict verdict;
  SubIndication sub_indication;
  std::string_view note;
};

Outcome outcome_of(TimestampStatus status) {
  switch (status) {
    case TimestampStatus::Trusted:
      return {Verdict::Gecerli, SubIndication::None,
              "Belge zaman damgası geçerli (güvenilen zaman damgası makamı)"};
    case TimestampStatus::IntegrityValidUntrustedAuthority:
      return {Verdict::Dogrulanamadi, SubIndication::NoCertificateChainFound,
              "Belge zaman damgasının bütünlüğü geçerli; zaman damgası makamı güvenilen listede "
              "değil"};
    case TimestampStatus::NotBinding:
      // A mismatch means the stamped bytes differ from the present ones, hence the same
      // sub-indication as a failed digest in an approval signature.
      return {Verdict::Gecersiz, SubIndication::HashFailure,
              "Belge, zaman damgasından sonra değiştirilmiş"};
    case TimestampStatus::Broken:
      return {Verdict::Gecersiz, SubIndication::SigCryptoFailure,
              "Belge zaman damgası kriptografik olarak doğrulanamadı"};
    case TimestampStatus::Unverifiable:
      break;
  }
  return {Verdict::Dogrulanamadi, SubIndication::CryptoConstraintsFailureNoPoe,
          "Belge zaman damgası çevrimdışı araçta doğrulanamadı (gelişmiş doğrulama gerekir)"};
}

}  // namespace

SignatureReport evaluate_doc_timestamp(const pdf::SignatureInstance& instance, const Trust& trust) {
  const ByteView token = *instance.cms_der;
  const auto tst = timestamp::tst_info_policy_and_gentime(token);
  // The authority's chain is judged at the token's own time; the current clock stands in when no
  // such time can be read.
  const std::int64_t token_time = timestamp::gentime_to_unix(tst ? tst->gen_time : "")
                                      .value_or(time::unix_seconds(time::system_now()));
  const timestamp::ImprintBinding imprint =
      timestamp::imprint_binding(token, instance.signed_content);
  const timestamp::TokenCheck check = timestamp::token_integrity(token);
  // The chain is tried only for a sound token with a known signer, so the dereference below is
  // guarded.
  const bool authority_trusted =
      check.integrity == TokenIntegrity::Valid && check.signer &&
      timestamp::tsa_chains_to_trusted(*check.signer, token, trust.anchors, token_time);
  const TimestampStatus status = status_of(check, imprint, authority_trusted);
  const Outcome outcome = outcome_of(status);

  SignatureReport report;
  report.kind = SignatureKind::DocTimeStamp;
  report.verdict = outcome.verdict;
  report.sub_indication = outcome.sub_indication;
  report.note = std::string(outcome.note);
  // verify_pdf reads this level to decide whether the timestamp can raise earlier signatures to
  // BLTA.
  report.level = timestamp::proves_existence(status) ? SignatureLevel::BLTA : SignatureLevel::BB;
  // evaluate_signature sees this flag and appends its note about changes, even if the coverage
  // reports none.
  report.modified_after_signing = status == TimestampStatus::NotBinding;
  report.integrity_evaluated = true;
  if (check.signer) {
    report.signer_cn = chain::name_cn(check.signer->fields().subject);
    report.issuer_cn = chain::name_cn(check.signer->fields().issuer);
  }
  return report;
}

}  // namespace kalvex::verify
