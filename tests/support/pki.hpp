#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace kalvex::testing {

struct PkiOptions {
  std::string ocsp_url;  // put into the AIA of the intermediate and the leaves; empty: none
  std::string crl_url;   // base of the distribution points (<base>/root.crl, ...); empty: none
};

// Makes the shared test PKI (tests/fixtures/pki/make-pki.sh) in `dir`, with
// keys kept in the build's key cache so that only the first run pays for RSA
// key generation. The error holds the script's own output.
std::expected<void, std::string> make_pki(const std::filesystem::path& dir,
                                          const PkiOptions& options = {});

// The shared PKI plus the verifier's certificates
// (tests/fixtures/pki/make-verify-pki.sh), made once per process; a failure
// aborts with the script's output.
const std::filesystem::path& verify_pki();

}  // namespace kalvex::testing
