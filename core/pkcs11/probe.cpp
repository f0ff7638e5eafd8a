/*
 * Runs one module in a child process and reads back what that child printed. run_probe_cli loads
 * the module, prints the loaded marker, lists the certificates and prints one prefixed JSON line;
 * errors go to standard error, so they stay out of the result stream. parse_probe_output is the
 * other end and finds that line again in the captured output.
 */
#include "core/pkcs11/probe.hpp"

#include <cstdio>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "core/pkcs11/certs.hpp"
#include "core/pkcs11/loader.hpp"
#include "core/token_child/protocol.hpp"

namespace kalvex::pkcs11::probe {
namespace {

void error_line(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

// A missing or unknown vendor name is no error; the module is still probed as Unknown.
ModuleVendor vendor_argument(std::span<const std::string_view> args) {
  if (args.size() < 2) return ModuleVendor::Unknown;
  return vendor_from_serial(args[1]).value_or(ModuleVendor::Unknown);
}

// Both fields are required and the certificate list must read as a whole, so a partly readable
// result gives none.
std::optional<ProbeResult> read_result(std::string_view text) {
  auto parsed = json::parse_strict(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const auto present = json::get_bool(*parsed, "token_present");
  const auto certs = json::get_array(*parsed, "certs");
  if (!present || !certs) return std::nullopt;
  auto list = cert_list_from_value(**certs);
  if (!list) return std::nullopt;
  return ProbeResult{*present, std::move(*list)};
}

}  // namespace

std::string probe_result_json(const ProbeResult& result) {
  return std::string(R"({"token_present":)") + (result.token_present ? "true" : "false") +
         R"(,"certs":)" + cert_list_json(result.certs) + "}";
}

int run_probe_cli(std::span<const std::string_view> args) {
  if (args.empty()) {
    error_line("usage: --probe <module-path> [vendor]");
    return token_child::kProbeExitUsage;
  }
  auto loaded =
      loader::try_load(std::filesystem::path(std::string(args[0])), vendor_argument(args));
  if (!loaded) {
    error_line("probe error: " + display(loaded.error()));
    return token_child::kProbeExitFailure;
  }
  // The module stays mapped until the process ends: some middleware does not
  // survive being unloaded while initialised.
  loaded->context.keep_loaded_for_process();
  // Flushed before the listing starts, so the reader has the marker even if the middleware crashes
  // or hangs in the next step.
  std::fputs(token_child::kModuleLoadedMarker.data(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);

  ProbeResult result;
  auto certs = certs::list_certificates(*loaded);
  if (certs) {
    // A module without a token is a good result: the default value (no token, no certificates) is
    // kept and printed. Other listing errors end the probe.
    result = {true, std::move(*certs)};
  } else if (certs.error().kind != PkcsErrorKind::NoTokenPresent) {
    error_line("probe error: " + display(certs.error()));
    return token_child::kProbeExitFailure;
  }
  const std::string line =
      std::string(token_child::kProbeResultPrefix) + probe_result_json(result) + "\n";
  // A short write or a failed flush turns into the failure code, so a cut-off result line is not
  // reported as success.
  const bool written = std::fwrite(line.data(), 1, line.size(), stdout) == line.size();
  return written && std::fflush(stdout) == 0 ? token_child::kProbeExitOk
                                             : token_child::kProbeExitFailure;
}

std::optional<ProbeResult> parse_probe_output(ByteView out) {
  const std::string text = utf8::lossy(as_text(out));
  std::string_view rest(text);
  // Walks backwards line by line. For "marker\nresult\n" the first line seen is the empty one
  // after the last newline, the second is the result.
  for (;;) {
    const auto cut = rest.rfind('\n');
    std::string_view line = cut == std::string_view::npos ? rest : rest.substr(cut + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.size() >= 20 && line.starts_with(token_child::kProbeResultPrefix)) {
      // The last prefixed line decides; if it does not read, earlier lines are not tried.
      return read_result(text::trim(line.substr(token_child::kProbeResultPrefix.size())));
    }
    if (cut == std::string_view::npos) return std::nullopt;
    rest = rest.substr(0, cut);
  }
}

}  // namespace kalvex::pkcs11::probe
