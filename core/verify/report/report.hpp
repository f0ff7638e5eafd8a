#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/verify/revocation/check_leaf.hpp"
#include "core/verify/timestamp/signature_timestamp.hpp"

// The records of a verification result, shared by every kind of file.
namespace kalvex::verify {

using revocation::RevocationStatus;
using timestamp::TimestampInfo;
using timestamp::TimestampStatus;

enum class SignatureKind { Approval, DocTimeStamp };
enum class Verdict { Gecerli, Dogrulanamadi, Gecersiz };
// Always at the position of the verdict.
enum class Indication { TotalPassed, Indeterminate, TotalFailed };
enum class SubIndication {
  None,
  NoCertificateChainFound,
  NoPoe,
  OutOfBoundsNoPoe,
  CryptoConstraintsFailureNoPoe,
  HashFailure,
  SigCryptoFailure,
  FormatFailure,
  Revoked,
};
enum class SignatureLevel { BB, BT, BLT, BLTA };
enum class SignatureClass { Ses, QualifiedCandidate };
enum class PostSignRevision { None, LtvRevision, UnmanagedChange };

Indication indication_of(Verdict verdict);

// One signature's result; the fields in the order the report writes them.
struct SignatureReport {
  SignatureKind kind = SignatureKind::Approval;
  Verdict verdict = Verdict::Gecersiz;
  Indication indication = Indication::TotalFailed;
  SubIndication sub_indication = SubIndication::None;
  SignatureLevel level = SignatureLevel::BB;
  SignatureClass signature_class = SignatureClass::Ses;
  std::optional<std::string> signer_cn;
  std::optional<std::string> issuer_cn;
  std::string serial_masked;
  bool trusted = false;  // the verdict was GECERLI when the report was made
  bool modified_after_signing = false;
  PostSignRevision post_sign_revision = PostSignRevision::None;
  bool integrity_evaluated = false;
  std::optional<TimestampInfo> timestamp;
  RevocationStatus revocation_status = RevocationStatus::NotChecked;
  std::optional<std::string> note;  // Turkish, parts joined by "; "

  bool operator==(const SignatureReport&) const = default;
};

// The result of one file.
struct VerifyReport {
  std::vector<SignatureReport> signatures;
  std::optional<std::string> note;  // about the file as a whole

  std::size_t signature_count() const { return signatures.size(); }
  // A report with no signatures and this note.
  static VerifyReport with_note(std::string text) { return {{}, std::move(text)}; }
};

// The entry of a signature that could not be read at all: GECERSIZ,
// FORMAT_FAILURE, not evaluated, with the note.
SignatureReport format_failure(std::string note, SignatureKind kind = SignatureKind::Approval);

// `note` and `text` joined by "; ", or `text` alone when `note` is absent
// or empty.
std::string append_note(const std::optional<std::string>& note, std::string_view text);

}  // namespace kalvex::verify
