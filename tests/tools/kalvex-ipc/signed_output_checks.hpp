#pragma once

#include <filesystem>

namespace kalvex::testing {

// The certificates openssl needs to check a timestamp authority's token.
struct TsaTrust {
  std::filesystem::path root_pem;
  std::filesystem::path chain_pem;  // the intermediate (and root) as untrusted helpers
};

// What an independent reader finds in a signed output.
struct SignedOutput {
  bool pdfsig_valid = false;
  bool pdfsig_trusted = false;
  bool qpdf_clean = false;
  bool source_is_prefix = false;
  bool signature_timestamp_verifies = false;  // openssl ts -verify over the signature value
  bool has_dss = false;
  bool has_document_timestamp = false;
};

// An NSS database in `dir` that trusts `root_pem` and knows `intermediate_pem`.
void make_nss_db(const std::filesystem::path& dir, const std::filesystem::path& root_pem,
                 const std::filesystem::path& intermediate_pem);

// Reads `output` with pdfsig (against the NSS database), qpdf --check and
// openssl ts -verify (the timestamp of its first signature, against `tsa`).
SignedOutput inspect_signed_output(const std::filesystem::path& output,
                                   const std::filesystem::path& source,
                                   const std::filesystem::path& nss_db, const TsaTrust& tsa);

}  // namespace kalvex::testing
