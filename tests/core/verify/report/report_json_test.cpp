/*
 * Pins the JSON text of a verification report: its keys, their order, the enumeration names and
 * how absent values appear. One test dumps a report with two signatures, the first with most
 * fields set and the second little more than a format failure's defaults, and compares the whole
 * string. The other checks single enumeration names.
 */
#include "core/verify/report/report_json.hpp"

#include <gtest/gtest.h>

namespace kalvex::verify {
namespace {

TEST(ReportJson, WritesEveryFieldInOrderWithNullForAbsentValues) {
  // kind, issuer_cn and trusted are left alone, so the expected text also shows their defaults:
  // "Approval", null and false.
  SignatureReport stamped;
  stamped.verdict = Verdict::Dogrulanamadi;
  stamped.indication = Indication::Indeterminate;
  stamped.sub_indication = SubIndication::NoPoe;
  stamped.level = SignatureLevel::BLTA;
  stamped.signature_class = SignatureClass::QualifiedCandidate;
  stamped.signer_cn = "Ayşe \"Ş\" Yılmaz";
  stamped.serial_masked = "00****9a";
  stamped.modified_after_signing = true;
  stamped.post_sign_revision = PostSignRevision::UnmanagedChange;
  stamped.integrity_evaluated = true;
  // 1706702400 is the same instant as the gen_time text, 2024-01-31 12:00:00 UTC.
  stamped.timestamp = TimestampInfo{
      "20240131120000Z", "1.2.3", true, true, TimestampStatus::IntegrityValidUntrustedAuthority,
      1706702400};
  stamped.revocation_status = RevocationStatus::RevokedAfterPoe;
  stamped.note = "a; b";
  SignatureReport document_timestamp = format_failure("x", SignatureKind::DocTimeStamp);
  // Empty strings stay "" in the output, while the missing optional time becomes null.
  document_timestamp.timestamp =
      TimestampInfo{"", "", false, false, TimestampStatus::Unverifiable, std::nullopt};
  VerifyReport report{{stamped, document_timestamp}, "file note"};

  // Comparing the dumped string rather than a parsed value makes key order count. The quotes in
  // the signer's name come out escaped and the non-ASCII letters as they are.
  EXPECT_EQ(report_json(report).dump(),
            R"({"signature_count":2,"signatures":[{"kind":"Approval","verdict":"DOGRULANAMADI",)"
            R"("indication":"INDETERMINATE","sub_indication":"NO_POE","level":"B-LTA",)"
            R"("class":"QUALIFIED_CANDIDATE","signer_cn":"Ayşe \"Ş\" Yılmaz","issuer_cn":null,)"
            R"("serial_masked":"00****9a","trusted":false,"modified_after_signing":true,)"
            R"("post_sign_revision":"UNMANAGED_CHANGE","integrity_evaluated":true,)"
            R"("timestamp":{"gen_time":"20240131120000Z","policy_oid":"1.2.3",)"
            R"("imprint_binds_signature":true,"imprint_algorithm_supported":true,)"
            R"("status":"INTEGRITY_VALID_UNTRUSTED_AUTHORITY","poe_unix":1706702400},)"
            R"("revocation_status":"REVOKED_AFTER_POE","note":"a; b"},)"
            R"({"kind":"DocTimeStamp","verdict":"GECERSIZ","indication":"TOTAL_FAILED",)"
            R"("sub_indication":"FORMAT_FAILURE","level":"B-B","class":"SES","signer_cn":null,)"
            R"("issuer_cn":null,"serial_masked":"","trusted":false,"modified_after_signing":false,)"
            R"("post_sign_revision":"NONE","integrity_evaluated":false,)"
            R"("timestamp":{"gen_time":"","policy_oid":"","imprint_binds_signature":false,)"
            R"("imprint_algorithm_supported":false,"status":"UNVERIFIABLE","poe_unix":null},)"
            R"("revocation_status":"NOT_CHECKED","note":"x"}],"note":"file note"})");
}

TEST(ReportJson, EnumerationTextsInDeclarationOrder) {
  // The text does not follow the enumerator here: a revocation before the POE is plain REVOKED,
  // while the one after it is REVOKED_AFTER_POE above.
  EXPECT_EQ(json_text(RevocationStatus::RevokedBeforePoe), "REVOKED");
  EXPECT_EQ(json_text(SubIndication::Revoked), "REVOKED");
  EXPECT_EQ(json_text(SubIndication::CryptoConstraintsFailureNoPoe),
            "CRYPTO_CONSTRAINTS_FAILURE_NO_POE");
  EXPECT_EQ(json_text(TimestampStatus::NotBinding), "NOT_BINDING");
  EXPECT_EQ(json_text(SignatureLevel::BLT), "B-LT");
  EXPECT_EQ(json_text(PostSignRevision::LtvRevision), "LTV_REVISION");
}

}  // namespace
}  // namespace kalvex::verify
