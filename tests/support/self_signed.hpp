#pragma once

#include <filesystem>
#include <string>

#include "tests/support/run.hpp"
#include "tests/support/tools.hpp"

namespace kalvex::testing {

// A self-signed P-256 certificate made by the openssl command line, as DER in
// `dir`/`name`.der (its key beside it). The subject is in openssl's
// "/C=TR/O=..." form; UTF-8 and multi-valued RDNs ("+") are allowed.
inline std::filesystem::path self_signed_der(const std::filesystem::path& dir,
                                             const std::string& name, const std::string& subject,
                                             int days = 30) {
  const auto der = dir / (name + ".der");
  (void)run(openssl(), {"req",
                        "-x509",
                        "-new",
                        "-newkey",
                        "ec",
                        "-pkeyopt",
                        "ec_paramgen_curve:P-256",
                        "-nodes",
                        "-keyout",
                        (dir / (name + ".key")).string(),
                        "-utf8",
                        "-multivalue-rdn",
                        "-subj",
                        subject,
                        "-days",
                        std::to_string(days),
                        "-outform",
                        "DER",
                        "-out",
                        der.string()});
  return der;
}

}  // namespace kalvex::testing
