#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands/sign/outcome.hpp"
#include "app/commands/sign/pdf_file.hpp"
#include "app/commands/sign/sign_request.hpp"
#include "app/commands/sign/sign_services.hpp"
#include "core/audit/action.hpp"
#include "core/pades/tbs.hpp"
#include "core/pkcs11/cert_info.hpp"

// One run of sign_pdf as its stages share it.
namespace kalvex::commands::sign {

struct Attempt {
  Attempt(SignPdfRequest& r, SignServices& s) : request(r), services(s), source(r.pdf_path) {}

  SignPdfRequest& request;
  SignServices& services;
  TargetLevel level = TargetLevel::Bb;
  std::filesystem::path source;
  std::optional<SourcePdf> source_pdf;  // read once; its bytes kept only for the long-term step
  pkcs11::CertInfo certificate;
  std::vector<Bytes> pool;  // every listed certificate, in list order
  pades::SigningTime signing_time;
  bool overridden = false;  // the user signed past an unverified certificate

  bool wants_timestamp() const { return level > TargetLevel::Bb; }

  // Which of the attempt's facts an audit entry carries besides its code.
  enum class Carries { CertificateAndRole, Certificate, Role };
  void audit(std::optional<std::string_view> code, bool success,
             std::optional<std::string_view> level, Carries carries = Carries::CertificateAndRole,
             audit::AuditAction action = audit::AuditAction::SignPdf) const;
  void progress(SignStep step) const;
};

// The second half: timestamp, assembly, long-term data and saving. The Tbs
// leaves out the source, which the attempt holds.
std::expected<SignPdfOutcome, std::string> finish_signature(Attempt& attempt, pades::Tbs tbs,
                                                            Bytes signature);

}  // namespace kalvex::commands::sign
