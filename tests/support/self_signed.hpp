#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run.hpp"
#include "tests/support/tools.hpp"

namespace kalvex::testing {

// A self-signed P-256 certificate made by the openssl command line, as DER in
// `dir`/`name`.der (its key beside it). The subject is in openssl's
// "/C=TR/O=..." form; UTF-8 and multi-valued RDNs ("+") are allowed.
// `extensions` are added as they are ("-addext" values such as
// "1.3.6.1.5.5.7.1.3=DER:3000").
inline std::filesystem::path self_signed_der(const std::filesystem::path& dir,
                                             const std::string& name, const std::string& subject,
                                             int days = 30,
                                             const std::vector<std::string>& extensions = {}) {
  const auto der = dir / (name + ".der");
  std::vector<std::string> args = {"req",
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
                                   der.string()};
  for (const std::string& extension : extensions) {
    args.push_back("-addext");
    args.push_back(extension);
  }
  (void)run(openssl(), args);
  return der;
}

}  // namespace kalvex::testing
