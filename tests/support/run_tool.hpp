#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/base/file.hpp"
#include "platform/process/child.hpp"

namespace kalvex::testing {

struct ToolRun {
  int code = -1;  // -1 when it could not start or a signal ended it
  std::string out;
  std::string err;
};

// Runs a program to its end with output captured (stderr read after stdout,
// so keep stderr small).
inline ToolRun run_tool(const std::filesystem::path& program, std::vector<std::string> args) {
  auto child = process::Child::spawn({program, std::move(args), {}, false});
  if (!child) return {-1, "", child.error().text};
  ToolRun run;
  run.out = std::string(as_text(process::read_to_end(child->release_stdout())));
  run.err = std::string(as_text(process::read_to_end(child->release_stderr())));
  run.code = child->wait().code.value_or(-1);
  return run;
}

// A self-signed P-256 certificate made by the openssl command line, as DER in
// `dir`/`name`.der. The subject is in openssl's "/C=TR/O=..." form, UTF-8 and
// multi-valued RDNs allowed.
inline std::filesystem::path self_signed_der(const std::filesystem::path& dir,
                                             const std::string& name, const std::string& subject,
                                             int days = 30) {
  const auto der = dir / (name + ".der");
  run_tool("/usr/bin/openssl", {"req",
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
