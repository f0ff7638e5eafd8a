#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "core/pkcs11/cert_info.hpp"

namespace kalvex::pkcs11::probe {

// What the probe child reports about a module.
struct ProbeResult {
  bool token_present = false;
  std::vector<CertInfo> certs;  // empty without a token

  bool operator==(const ProbeResult&) const = default;
};

// {"token_present":...,"certs":[...]}, compact.
std::string probe_result_json(const ProbeResult& result);

// The probe child: `args` are the arguments after "--probe" (module path,
// optional vendor serial name). Loads and lists the module, prints the loaded
// marker and one result line on standard output, and gives the exit code.
int run_probe_cli(std::span<const std::string_view> args);

// The result line of a probe child's output: the last line that starts with
// the prefix; none when there is none or it does not read.
std::optional<ProbeResult> parse_probe_output(ByteView out);

}  // namespace kalvex::pkcs11::probe
